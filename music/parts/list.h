// Intrusive circular doubly linked list used for the playing songs.
#pragma once

// Every listed record begins with these two links; a list is a sentinel node that points to
// itself when empty, and a record in no list points to itself too.
struct ListNode {
    ListNode* next = nullptr;
    ListNode* prev = nullptr;
};

// Links the node to itself: an empty list head, or a record in no list.
void listInit(ListNode& node);

// Inserts the node before the sentinel, i.e. at the end of the list.
void listAppend(ListNode& node, ListNode& head);

// Joins the node's neighbours and links the node to itself; a node in no list is left as it is.
void listRemove(ListNode& node);

bool listEmpty(const ListNode& head);
