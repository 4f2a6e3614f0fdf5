// Errors are values: a Result holds what was asked for or one line saying what went wrong, with
// its kind. Messages are turned into output only at the edge (main, the tests), which adds the
// advice that names commands and options, and picks the exit status, from the kind.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace selfview {

enum class ErrorKind {
    Failed,         // the message says all there is
    EmptyImage,     // an image file that holds nothing
    NotAnImage,     // no "MZ" at its start: most often a text given where its image was meant
    BrokenImage,    // fatal problems; the message names the first and counts the others
    ImageCutShort,  // fatal problems in a file shorter than its MZ header says
    TextNotUtf8,    // the text to make an image of is not UTF-8 where the message says
    TextTooLarge,   // the text needs several images; the message says how many
    BadTitle,       // the title phrase cannot be stored; the message says why
    BadTabStop,     // the tab stop is out of range; the message gives the range
    BadEncoding,    // no encoding of that name; the message says where to find the names
};

struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Failed;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<T>(state_); }
    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<Error>(state_); }

private:
    std::variant<T, Error> state_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace selfview
