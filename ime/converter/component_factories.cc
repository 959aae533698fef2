// The factories of the converter's components.
#include "ime/base/factory.h"
#include "ime/converter/connector.h"
#include "ime/converter/onegram.h"
#include "ime/converter/segmenter.h"

// Returns the connector given to SetConnector, or else the single ConnectorHolder, created on
// first use and registered with SingletonFinalizer.
ConnectorInterface* ConnectorFactory::GetConnector() {
  return ComponentFactory<ConnectorInterface, ConnectorHolder>::Get();
}

// The caller keeps ownership, so the connector must outlive its use through the factory.
void ConnectorFactory::SetConnector(ConnectorInterface* connector) {
  ComponentFactory<ConnectorInterface, ConnectorHolder>::Set(connector);
}

OneGramInterface* OneGramFactory::GetOneGramClass() {
  return ComponentFactory<OneGramInterface, OneGramHolder>::Get();
}

// As with the connector, the object stays the caller's; an override creates no holder.
void OneGramFactory::SetOneGram(OneGramInterface* onegram) {
  ComponentFactory<OneGramInterface, OneGramHolder>::Set(onegram);
}

SegmenterInterface* SegmenterFactory::GetSegmenter() {
  return ComponentFactory<SegmenterInterface, SegmenterHolder>::Get();
}

void SegmenterFactory::SetSegmenter(SegmenterInterface* segmenter) {
  ComponentFactory<SegmenterInterface, SegmenterHolder>::Set(segmenter);
}
