#pragma once
#include <cstdint>
#include <utility>

namespace ph {

// Whether one object still lives, shared by the object and those who watch it
// without keeping it alive (a script value that gave its reference up, an
// event's origin). Owns only its own count of watchers; the last one frees it.
class LivenessCell {
public:
    LivenessCell(const LivenessCell&) = delete;
    LivenessCell& operator=(const LivenessCell&) = delete;

    bool alive() const { return alive_; }

private:
    friend class LivenessRef;
    friend class LivenessSource;
    LivenessCell() = default;

    void retain() { ++refs_; }
    // Out of line: inlined into a caller holding two handles to one cell,
    // GCC 12 warns of a use after free on a path the count rules out.
    void release();

    int32_t refs_ = 1;
    bool alive_ = true;
};

// A watcher's counted handle to a cell; empty watches nothing and reads dead.
// Owns one reference to its cell.
class LivenessRef {
public:
    LivenessRef() = default;
    LivenessRef(const LivenessRef& o) : cell_(o.cell_) { if (cell_) cell_->retain(); }
    LivenessRef(LivenessRef&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    LivenessRef& operator=(LivenessRef o) noexcept
    {
        std::swap(cell_, o.cell_);
        return *this;
    }
    ~LivenessRef()
    {
        if (cell_)
            cell_->release();
    }

    // One load: the check sits on every bound call.
    bool alive() const { return cell_ && cell_->alive_; }
    bool empty() const { return cell_ == nullptr; }

private:
    friend class LivenessSource;
    explicit LivenessRef(LivenessCell* cell) : cell_(cell) {}

    LivenessCell* cell_ = nullptr;
};

// The observed side, a member of the object watched: makes the cell when the
// first watcher asks (most objects are never watched) and marks it dead when
// the object goes. Owns one reference to the cell.
class LivenessSource {
public:
    LivenessSource() = default;
    LivenessSource(const LivenessSource&) = delete;
    LivenessSource& operator=(const LivenessSource&) = delete;
    ~LivenessSource()
    {
        markDead();
        if (cell_)
            cell_->release();
    }

    // Watchers read dead from now on (the owner's destructors may still run).
    void markDead()
    {
        if (cell_)
            cell_->alive_ = false;
    }

    LivenessRef watch() const
    {
        if (!cell_)
            cell_ = new LivenessCell;
        cell_->retain();
        return LivenessRef(cell_);
    }

private:
    mutable LivenessCell* cell_ = nullptr;
};

// A plain pointer that reads null once its object has gone. T has
// `LivenessRef WatchLiveness() const`. Owns nothing of the object.
template <class T>
class WeakLink {
public:
    WeakLink() = default;
    explicit WeakLink(T* object) : object_(object), liveness_(object ? object->WatchLiveness() : LivenessRef()) {}

    T* get() const { return liveness_.alive() ? object_ : nullptr; }

private:
    T* object_ = nullptr;
    LivenessRef liveness_;
};

}  // namespace ph
