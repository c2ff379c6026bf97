#pragma once
// The machine's heap: every Cell it allocates, and a mark-and-sweep collector. Script objects
// point at each other in cycles everywhere (prototype.constructor), so reference counting would
// leak; a tracing collector over the roots the machine and its host give frees them.

#include "swf/avm1/object.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace swf::avm1 {

class Tracer {
public:
    void mark(Cell* c)
    {
        if (c && !c->marked_) {
            c->marked_ = true;
            pending_.push_back(c);
        }
    }
    void mark(const Value& v)
    {
        if (v.type == Type::String)
            mark(static_cast<Cell*>(v.str));
        else if (v.type == Type::Object)
            mark(static_cast<Cell*>(v.obj));
    }
    template <typename T>
    void markAll(const T& values)
    {
        for (const auto& v : values)
            mark(v);
    }

private:
    friend class Heap;
    std::vector<Cell*> pending_;
};

class Heap {
public:
    Heap() = default;
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    template <typename T, typename... A>
    T* make(A&&... args)
    {
        T* cell = new T(std::forward<A>(args)...);
        cell->nextCell_ = first_;
        first_ = cell;
        ++count_;
        ++sinceCollect_;
        return cell;
    }

    size_t cellCount() const { return count_; }
    size_t allocatedSinceCollect() const { return sinceCollect_; }
    // Marks from `markRoots` (called with a Tracer), then frees every unmarked cell.
    template <typename F>
    void collect(F&& markRoots)
    {
        Tracer t;
        markRoots(t);
        drain(t);
        sweep();
    }

private:
    void drain(Tracer& t);
    void sweep();
    Cell* first_ = nullptr;
    size_t count_ = 0;
    size_t sinceCollect_ = 0;
};

} // namespace swf::avm1
