// The non-owning twin of a handle wrapper: CNonOwning<CDC> is a CDC that holds a DC something else
// owns (a DC passed with a message, the object a selection replaced, a submenu) and lets go of it,
// unreleased, when it dies. It lives on the stack for as long as it is needed, so nothing is kept
// for the life of the process. Never release the handle through it.
//
// The owning class T provides HandleType, BorrowHandle (stores a handle without taking it over) and
// ForgetHandle (drops it without releasing it).
#pragma once

template <class T> class CNonOwning final : public T {
public:
    CNonOwning() noexcept = default;
    explicit CNonOwning(typename T::HandleType h) noexcept { this->BorrowHandle(h); }
    ~CNonOwning() override { this->ForgetHandle(); }
};
