#pragma once

#include <new>
#include <utility>

namespace prt {

// A process-wide object that is built on first use and never destroyed: a worker thread may still
// use it (a lock, a path) while the process runs its exit and destroys ordinary statics. Holding
// one says so at the declaration, instead of a bare "new" that looks like a leak:
//     static NoDestructor<std::mutex> mutex;
template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args)
    {
        new (storage_) T(std::forward<Args>(args)...);
    }
    ~NoDestructor() = default;

    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& operator*() { return *get(); }
    T* operator->() { return get(); }
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace prt
