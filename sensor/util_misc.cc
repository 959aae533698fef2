/*
 * Reads and writes small integers as text on an open descriptor, and chains caller-owned nodes
 * into null-terminated lists. The list functions allocate and free nothing, and a null head is the
 * empty list. Because adding or removing can change the head, callers must store the returned
 * pointer.
 */
#include "sensor/util_misc.h"

#include <unistd.h>

#include <cstdio>

#include "sensor/trace.h"

#define TRACE_MODULE "util_misc"

int txt_file_read_int(int fd, int* out, int seek) {
  if (seek) lseek(fd, 0, SEEK_SET);
  char buf[16];
  ssize_t n = read(fd, buf, 15);
  if (n <= 0) {
    TRACE_E_ERRNO("error reading from file");
    return -5;
  }
  buf[n] = '\0';
  int value = 0;
  // Eleven characters are just enough for -2147483648.
  if (std::sscanf(buf, "%11d", &value) != 1) return -22;
  if (out) *out = value;
  return 0;
}

int txt_file_write_int(int fd, int value, int seek, int newline) {
  if (seek) lseek(fd, 0, SEEK_SET);
  char buf[16];
  int len = std::snprintf(buf, sizeof(buf), "%d%s", value, newline ? "\n" : "");
  // The extra byte sends the NUL, so 4321 with a newline takes 6 bytes.
  ssize_t r = write(fd, buf, static_cast<size_t>(len) + 1);
  if (r != len + 1) {
    TRACE_E_ERRNO("err writing to %d %d: %d", value, fd, static_cast<int>(r));
    return -1;
  }
  return 0;
}

list_node* list_init(void) { return nullptr; }

list_node* list_add_head(list_node* node, list_node* head) {
  node->next = head;
  return node;
}

list_node* list_find(list_node* head, list_node* node) {
  for (list_node* p = head; p != nullptr; p = p->next) {
    if (p == node) return p;
  }
  return nullptr;
}

list_node* list_remove(list_node* head, list_node* node) {
  if (head == nullptr || node == nullptr) return head;
  if (head == node) {
    list_node* next = head->next;
    node->next = nullptr;
    return next;
  }
  for (list_node* p = head; p->next != nullptr; p = p->next) {
    if (p->next == node) {
      p->next = node->next;
      // Cleared so that a removed node no longer points into the list.
      node->next = nullptr;
      break;
    }
  }
  return head;
}
