#pragma once
// MemoryPool<T>: a bounded first-in-first-out free list of reusable records. Alloc hands out the
// oldest free record (null when there is none); Free keeps a record only while fewer than maxSize
// are pooled, otherwise the record is dropped (freed when its last holder lets go).
//
// Records are shared pointers so a holder that outlives the record's return to the pool never
// dangles. The pool does not notice a record freed twice; callers free each record once.
// Storage is a ring of maxSize slots made up front: steady use allocates nothing.

#include <cassert>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class MemoryPool {
public:
    explicit MemoryPool(int maxSize) : mMaxSize(maxSize > 0 ? maxSize : 0), mobjs(static_cast<std::size_t>(mMaxSize)) {
        assert(maxSize >= 0 && "MemoryPool needs a capacity of zero or more");
    }

    int Count() const { return count_; }
    int MaxSize() const { return mMaxSize; }

    std::shared_ptr<T> Alloc() {
        if (count_ == 0) return nullptr;
        std::shared_ptr<T> t = std::move(mobjs[static_cast<std::size_t>(head_)]);
        head_ = (head_ + 1) % mMaxSize;
        --count_;
        return t;
    }

    void Free(std::shared_ptr<T> t) {
        if (!t || count_ >= mMaxSize) return;
        mobjs[static_cast<std::size_t>((head_ + count_) % mMaxSize)] = std::move(t);
        ++count_;
    }

    void Dispose() {
        while (count_ > 0) Alloc();
        head_ = 0;
    }

private:
    int mMaxSize;
    std::vector<std::shared_ptr<T>> mobjs;  // ring: count_ records from head_ on
    int head_ = 0;
    int count_ = 0;
};
