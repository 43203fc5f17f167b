// A small stand-in for C++23's std::expected, so that every layer can return errors as
// values while the project builds as C++20 with g++ 12. The names and semantics follow
// std::expected, so moving to the standard type later is a search and replace.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmor {

template <class E>
class unexpected {
 public:
  explicit unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class [[nodiscard]] expected {
 public:
  using value_type = T;
  using error_type = E;

  expected() requires std::is_default_constructible_v<T> : state_(std::in_place_index<0>) {}
  expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  template <class G>
  expected(unexpected<G> error)  // NOLINT
      : state_(std::in_place_index<1>, E(std::move(error).error())) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<expected*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const& {
    assert(!has_value());
    return std::get<1>(state_);
  }
  E&& error() && {
    assert(!has_value());
    return std::move(std::get<1>(state_));
  }

 private:
  T& checked_value() {
    assert(has_value());
    return std::get<0>(state_);
  }
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  expected() = default;
  template <class G>
  expected(unexpected<G> error) : error_(E(std::move(error).error())), ok_(false) {}  // NOLINT

  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const& {
    assert(!ok_);
    return error_;
  }
  E&& error() && {
    assert(!ok_);
    return std::move(error_);
  }

 private:
  E error_{};
  bool ok_ = true;
};

// The one error value that crosses layer boundaries: a message for a person, which callers
// pass on as it is (a page, a log line or a test reads it). Explicit, so that a text becomes
// an error only where a function says it fails; `unexpected("...")` still builds one.
struct Error {
  Error() = default;
  explicit Error(std::string texto) : mensaje(std::move(texto)) {}
  std::string mensaje;
};

// The one unwrap. VELMOR_TOMAR declares `variable` with the value of `expresion`, or returns
// its error from the enclosing function; VELMOR_COMPROBAR does the same for a result that has
// no value. Code that reads several results in a row keeps each read to one line this way.
// NOLINTBEGIN(bugprone-macro-parentheses): `variable` names a declaration.
#define VELMOR_TOMAR(variable, expresion)                             \
  auto variable##_leido = (expresion);                                \
  if (!variable##_leido)                                              \
    return ::velmor::unexpected(std::move(variable##_leido).error()); \
  auto variable = std::move(*variable##_leido)

// NOLINTEND(bugprone-macro-parentheses)

#define VELMOR_COMPROBAR(expresion)                                  \
  do {                                                               \
    if (auto velmor_hecho_ = (expresion); !velmor_hecho_)            \
      return ::velmor::unexpected(std::move(velmor_hecho_).error()); \
  } while (false)

}  // namespace velmor
