// Stand-in: the provider thread (re_proc) is not built yet; sp_init gives
// no provider a thread. Subscription, enabling, reference counts and the
// interval are kept as the channels need them.
#include "sensor/sensor_provider.h"

#include <cstdlib>
#include <cstring>

#include "sensor/channel_cntl.h"
#include "sensor/channel_fusion.h"
#include "sensor/hw_cntl.h"
#include "sensor/trace.h"
#include "sensor/util_time.h"

#define TRACE_MODULE "sensor_provider"

namespace {

provider_rec g_sp_fusion = {
    "SP_FUSION",
    0x01000E1E,
    0, 0, 0,
    0,
    nullptr,
    nullptr,
    PTHREAD_MUTEX_INITIALIZER,
    static_cast<pthread_t>(-1),
    -1,
    0, 0, 0, 1000,
    nullptr,
    nullptr,
    PTHREAD_COND_INITIALIZER,
    nullptr,  // re_proc: stand-in, no thread yet
    fusion_init,
    fusion_on_ch_enabled,
    fusion_set_interval,
    fusion_on_cycle,
    fusion_calc_interval,
    fusion_get_hw_deps,
    fusion_on_hw_deps_changed,
};

}  // namespace

provider_rec* g_sensor_providers[] = {&g_sp_fusion, nullptr};

void sp_preinit(void) {
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    sp->available = 0;
    sp->client_num = 0;
    sp->ref = 0;
    sp->hw_deps = 0;
    sp->subscribers = list_init();
    sp->samples = nullptr;
    pthread_mutex_init(&sp->mutex, nullptr);
    sp->ptid = static_cast<pthread_t>(-1);
    sp->tid = -1;
    sp->private_data = nullptr;
    sp->started = 0;
    sp->sleeping = 0;
    sp->interval = 1000;
    pthread_cond_init(&sp->cond, nullptr);
    if (sp->init == nullptr || sp->init(sp) == 0) {
      sp->available = 1;
    } else {
      TRACE_E("error init of sensor provider: %s", sp->name);
    }
  }
}

// Stand-in: prepares the sample buffers; the threads come with re_proc.
void sp_init(void) {
  static sensor_sample* allocated[sizeof(g_sensor_providers) / sizeof(g_sensor_providers[0])];
  for (size_t i = 0; g_sensor_providers[i] != nullptr; ++i) {
    provider_rec* sp = g_sensor_providers[i];
    if (sp->client_num == 0) {
      sp->available = 0;
      continue;
    }
    std::free(allocated[i]);  // of an earlier start-up
    sp->samples = static_cast<sensor_sample*>(std::calloc(sp->client_num, sizeof(sensor_sample)));
    allocated[i] = sp->samples;
    if (sp->samples == nullptr) {
      TRACE_E_ERRNO("no mem for %s", sp->name);
      sp->available = 0;
      continue;
    }
    for (unsigned j = 0; j < sp->client_num; ++j) {
      sp->samples[j].magic = kSensorSampleMagic;
      sp->samples[j].size = sizeof(sensor_sample);
    }
  }
}

provider_rec* sp_find_for_channel(channel_rec* channel) {
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    if (channel->handle < 0 || channel->handle > 31) continue;
    if ((sp->channel_mask & (1u << channel->handle)) == 0) continue;
    const char* want = channel->attr.provider_name;
    if (want != nullptr && strcmp(want, sp->name) == 0) return sp;
  }
  return nullptr;
}

int sp_subscribe(provider_rec* provider, channel_rec* channel) {
  provider->client_num = provider->client_num + 1;
  channel->provider = provider;
  return 0;
}

int sp_enable_ch(provider_rec* provider, channel_rec* channel, int on) {
  if (on) {
    if (list_find(provider->subscribers, &channel->link) == nullptr) {
      provider->subscribers = list_add_head(&channel->link, provider->subscribers);
    }
  } else {
    provider->subscribers = list_remove(provider->subscribers, &channel->link);
  }

  if (provider->on_ch_enabled != nullptr) {
    int r = provider->on_ch_enabled(channel, on);
    if (r != 0) TRACE_E("on_ch_enabled: %d error for %s", r, channel->name);
  }

  if (provider->get_hw_deps != nullptr) {
    int16_t mask = provider->hw_deps;
    provider->get_hw_deps(&mask);
    for (int id = 0; id < kProviderChipIds; ++id) {
      int old_bit = (provider->hw_deps >> id) & 1;
      int new_bit = (mask >> id) & 1;
      if (old_bit == new_bit) continue;
      int r = new_bit ? hw_ref_up(id) : hw_ref_down(id);
      if (r != 0) {
        TRACE_E("<hw_dep> %s@%d %d -> %d err: %d", provider->name, id, old_bit, new_bit, r);
        mask = static_cast<int16_t>(mask ^ (1 << id));
      }
    }
    provider->hw_deps = mask;
    if (provider->on_hw_deps_changed != nullptr) provider->on_hw_deps_changed(mask);
  }

  sp_recalc_interval_re(provider);

  if (!channel->attr.bypass_proc) {
    if (on) {
      unsigned was = provider->ref;
      provider->ref = was + 1;
      if (was == 0 && !provider->op_blk) pthread_cond_signal(&provider->cond);
    } else if (provider->ref > 0) {
      provider->ref = provider->ref - 1;
    }
  }
  return 0;
}

int sp_recalc_interval_re(provider_rec* provider) {
  int interval;
  if (provider->calc_interval != nullptr) {
    interval = provider->calc_interval();
  } else {
    interval = 1000;
    for (list_node* n = provider->subscribers; n != nullptr; n = n->next) {
      channel_rec* ch = LIST_ENTRY(n, channel_rec, link);
      if (ch->state != kChannelOff) interval = util_gcd(interval, ch->interval);
    }
  }
  if (interval <= 4) interval = 5;
  provider->interval = static_cast<uint32_t>(interval) & 0xffffu;
  TRACE_I("new interval for sp: %s is: %d", provider->name, interval);
  return interval;
}

void sp_dump(void) {
  TRACE_I("sensor provider dump...");
  for (provider_rec** p = g_sensor_providers; *p != nullptr; ++p) {
    provider_rec* sp = *p;
    TRACE_I("-----------------");
    TRACE_I("name: %s", sp->name);
    TRACE_I("addr: %p", static_cast<void*>(sp));
    TRACE_I("ptid: %ld", static_cast<long>(sp->ptid));
    TRACE_I("tid: %d", static_cast<int>(sp->tid));
    TRACE_I("started: %d", sp->started);
    TRACE_I("op_blk: %d", sp->op_blk);
    TRACE_I("sleeping: %d", sp->sleeping);
    TRACE_I("client_num: %d", sp->client_num);
    TRACE_I("ref: %d", sp->ref);
    TRACE_I("interval: %d", sp->interval);
    TRACE_I("func_fp: %p", sp->func_fp);
    TRACE_I("private_data: %p", sp->private_data);
  }
}
