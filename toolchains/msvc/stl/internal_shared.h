// The sources of Microsoft's C++ library that this build compiles
// (toolchains/msvc/libraries) include this header of Visual C++'s
// runtime sources, which are not public. Of it they use one thing: a buffer
// from the C runtime's heap that frees itself.
#pragma once
#include <stdlib.h>

template <class T>
class __crt_unique_heap_ptr {
public:
    __crt_unique_heap_ptr() noexcept = default;
    explicit __crt_unique_heap_ptr(T* block) noexcept : block_(block) {}
    __crt_unique_heap_ptr(__crt_unique_heap_ptr&& other) noexcept : block_(other.release()) {}
    __crt_unique_heap_ptr& operator=(__crt_unique_heap_ptr&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~__crt_unique_heap_ptr() { free(block_); }

    T* get() const noexcept { return block_; }
    T* release() noexcept {
        T* const block = block_;
        block_ = nullptr;
        return block;
    }
    void reset(T* block = nullptr) noexcept {
        free(block_);
        block_ = block;
    }
    explicit operator bool() const noexcept { return block_ != nullptr; }

private:
    T* block_ = nullptr;
};

#define _malloc_crt_t(type, count) (__crt_unique_heap_ptr<type>(static_cast<type*>(malloc(sizeof(type) * (count)))))
