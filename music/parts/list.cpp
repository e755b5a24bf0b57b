// Intrusive circular list operations.
#include "music/parts/list.h"

void listInit(ListNode& node) {
    node.next = &node;
    node.prev = &node;
}

// head.prev is read into node.prev before it is overwritten; swapping these steps would lose the
// old last node.
void listAppend(ListNode& node, ListNode& head) {
    node.next = &head;
    node.prev = head.prev;
    head.prev->next = &node;
    head.prev = &node;
}

void listRemove(ListNode& node) {
    node.prev->next = node.next;
    node.next->prev = node.prev;
    // Relinking to itself makes a second removal harmless.
    listInit(node);
}

bool listEmpty(const ListNode& head) {
    return head.next == &head;
}
