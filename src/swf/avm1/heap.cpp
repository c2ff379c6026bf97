// Mark-and-sweep over the heap's cell list.

#include "swf/avm1/heap.h"

namespace swf::avm1 {

// Deletes the remaining cells when the heap goes; during a collection, drain follows marked cells
// through an explicit stack instead of recursion, then sweep frees the unmarked ones.
Heap::~Heap()
{
    Cell* c = first_;
    while (c) {
        Cell* next = c->nextCell_;
        delete c;
        c = next;
    }
}

void Heap::drain(Tracer& t)
{
    while (!t.pending_.empty()) {
        Cell* c = t.pending_.back();
        t.pending_.pop_back();
        c->trace(t);
    }
}

void Heap::sweep()
{
    Cell** link = &first_;
    size_t live = 0;
    while (Cell* c = *link) {
        if (c->marked_) {
            // Cleared now, because Tracer::mark skips cells already marked in the next collection.
            c->marked_ = false;
            link = &c->nextCell_;
            ++live;
        } else {
            *link = c->nextCell_;
            delete c;
        }
    }
    count_ = live;
    sinceCollect_ = 0;
}

} // namespace swf::avm1
