// Small text-file helpers and the single-link lists of the daemon.
#ifndef SENSOR_UTIL_MISC_H_
#define SENSOR_UTIL_MISC_H_

#include <stddef.h>

// Reads one decimal number (at most 15 bytes): 0, -22 when none parses, -5
// when nothing can be read. seek: start from offset 0.
int txt_file_read_int(int fd, int* out, int seek);
// Writes "%d" (and "\n" with newline) with its terminating NUL: 0 or -1.
int txt_file_write_int(int fd, int value, int seek, int newline);

// A link embedded in the record that it chains.
struct list_node {
  list_node* next;
};

// An empty list.
list_node* list_init(void);
// Puts node in front of head; returns the new head.
list_node* list_add_head(list_node* node, list_node* head);
// The node when it is in the list, else null.
list_node* list_find(list_node* head, list_node* node);
// Unlinks node; returns the new head.
list_node* list_remove(list_node* head, list_node* node);

// The record that holds a list link.
#define LIST_ENTRY(node, type, member) \
  reinterpret_cast<type*>(reinterpret_cast<char*>(node) - offsetof(type, member))

#endif  // SENSOR_UTIL_MISC_H_
