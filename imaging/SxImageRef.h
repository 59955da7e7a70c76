#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

//==============================================================================
/**
    One holder's reference on an SxSmartPtr object (an image buffer): the reference is dropped when
    the holder goes, is copied with the holder and moves with it.

    Taking an object in says how its count is meant to change, so a count cannot be taken twice or
    forgotten:
    - adopt: the pointer already carries the caller's reference (just made with new, clone or a
      create... function that returns a count of 1); the handle takes that reference over.
    - retain: the pointer belongs to someone else who keeps their reference; the handle takes one
      more of its own.
    release() hands the reference back to a caller that stores a raw pointer.

    T needs only incRef and decRef with SxSmartPtr's rules, so a handle to a class that is only
    declared can be a member, as long as the holder's destructor is defined where T is complete.
*/
template <class T>
class SxImageRef
{
public:
    //==============================================================================
    /** Holds nothing. */
    SxImageRef() noexcept = default;
    SxImageRef (std::nullptr_t) noexcept {}

    /** Takes over the reference that the pointer already carries (null holds nothing). */
    [[nodiscard]] static SxImageRef adopt (T* object) noexcept { return SxImageRef (object); }

    /** Takes a reference of its own; the caller keeps its reference (null holds nothing). */
    [[nodiscard]] static SxImageRef retain (T* object) noexcept
    {
        if (object != nullptr)
            object->incRef();

        return SxImageRef (object);
    }

    SxImageRef (const SxImageRef& other) noexcept : object (other.object)
    {
        if (object != nullptr)
            object->incRef();
    }

    SxImageRef (SxImageRef&& other) noexcept : object (std::exchange (other.object, nullptr)) {}

    /** A handle to a derived class converts to one of its base. */
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SxImageRef (const SxImageRef<U>& other) noexcept : SxImageRef (retain (other.get()))
    {
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    SxImageRef (SxImageRef<U>&& other) noexcept : object (other.release())
    {
    }

    SxImageRef& operator= (const SxImageRef& other) noexcept
    {
        // Take the new reference before dropping the old: other may be reached only through this one.
        SxImageRef copy (other);
        swap (copy);
        return *this;
    }

    SxImageRef& operator= (SxImageRef&& other) noexcept
    {
        SxImageRef moved (std::move (other));
        swap (moved);
        return *this;
    }

    SxImageRef& operator= (std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    ~SxImageRef() { reset(); }

    //==============================================================================
    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    /** Drops this handle's reference; it holds nothing afterwards. */
    void reset() noexcept
    {
        if (auto* old = std::exchange (object, nullptr))
            old->decRef();
    }

    /** Hands this handle's reference to the caller, who must drop it with decRef. */
    [[nodiscard]] T* release() noexcept { return std::exchange (object, nullptr); }

    void swap (SxImageRef& other) noexcept { std::swap (object, other.object); }

    friend bool operator== (const SxImageRef& a, const SxImageRef& b) noexcept { return a.object == b.object; }
    friend bool operator!= (const SxImageRef& a, const SxImageRef& b) noexcept { return a.object != b.object; }
    friend bool operator== (const SxImageRef& a, std::nullptr_t) noexcept { return a.object == nullptr; }
    friend bool operator!= (const SxImageRef& a, std::nullptr_t) noexcept { return a.object != nullptr; }

private:
    explicit SxImageRef (T* adopted) noexcept : object (adopted) {}

    T* object = nullptr;
};

/** A new T made with these arguments, held by the handle that its first reference belongs to. */
template <class T, class... Args>
[[nodiscard]] SxImageRef<T> makeSxImage (Args&&... args)
{
    return SxImageRef<T>::adopt (new T (std::forward<Args> (args)...));
}
