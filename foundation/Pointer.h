#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

namespace ph {

// Intrusive owning pointer to a RefCounter-derived object. Assignment retains the
// new pointee before releasing the old one, so self-assignment is safe.
template <class T>
class Pointer {
public:
    Pointer() = default;
    Pointer(std::nullptr_t) {}
    Pointer(T* p) : p_(p) { retain(p_); }
    Pointer(const Pointer& o) : p_(o.p_) { retain(p_); }
    Pointer(Pointer&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Pointer(const Pointer<U>& o) : p_(o.get()) { retain(p_); }

    ~Pointer() { reset(); }

    Pointer& operator=(const Pointer& o) { assign(o.p_); return *this; }
    Pointer& operator=(T* p) { assign(p); return *this; }
    Pointer& operator=(Pointer&& o) noexcept
    {
        if (this != &o) {
            T* old = p_;
            p_ = o.p_;
            o.p_ = nullptr;
            if (old) old->Release();
        }
        return *this;
    }

    void reset()
    {
        T* old = p_;
        p_ = nullptr;
        if (old) old->Release();
    }

    // Gives up the reference without releasing it; the caller now owns it.
    T* detach()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    friend bool operator==(const Pointer& a, const Pointer& b) { return a.p_ == b.p_; }
    friend bool operator!=(const Pointer& a, const Pointer& b) { return a.p_ != b.p_; }
    friend bool operator==(const Pointer& a, const T* b) { return a.p_ == b; }
    friend bool operator!=(const Pointer& a, const T* b) { return a.p_ != b; }

private:
    static void retain(T* p) { if (p) p->AddRef(); }
    void assign(T* p)
    {
        retain(p);
        T* old = p_;
        p_ = p;
        if (old) old->Release();
    }

    T* p_ = nullptr;
};

// Found by argument-dependent lookup from the script binding's holder support.
template <class T>
T* get_pointer(const Pointer<T>& p) { return p.get(); }

}  // namespace ph
