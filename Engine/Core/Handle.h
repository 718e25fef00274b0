#pragma once
#include <memory>

/// Weak reference to an engine object or component; reads as null once the object has been deleted.
/// Keep these (never raw pointers) across frames.
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* p) : ptr(p) {
        if (p) token = p->LifeToken();
    }

    T* Get() const { return ptr && !token.expired() ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { *this = Handle(); }

private:
    T* ptr = nullptr;
    std::weak_ptr<const int> token;
};
