#pragma once

// What becomes of an error that nobody caught. No exception may cross the Qt
// event loop: the application object (src/controls/Application.h) catches in
// notify(), slots wrap themselves in guarded(), and both hand the error to
// handleException(). The silent abort (EAbort) ends there without a word;
// every other error goes to the application's error handler, which the shell
// may replace (the start-up data module installs its own) and which by
// default sets the default cursor back, logs the message at ERROR and shows
// it in the application's error box. Once the end was asked for from
// outside (a quiet termination), nothing is shown any more: what an
// operation raises then is logged at INFO as the end's interruption, but a
// database fault the server reported before the connections were cut
// (a refusal, not a lost connection) is no interruption and is logged at
// ERROR.
//
//     connect(botao, &QAction::triggered, this, ui::guarded([this] { Salvar(); }));
//
//     if (!ui::runGuarded([&] { dataSet->post(); }))
//         return; // the error was shown

#include <QString>

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ui {

using ExceptionHandler = std::function<void(const std::exception_ptr &error)>;

// Replaces the application's error handler; an empty handler restores the
// default one. Returns the handler that was in place.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);

// Hands the error (by default the one being handled in the enclosing catch
// block) to the error handler, unless it is an EAbort. Never throws: a
// handler that fails itself is reported on the standard error stream.
void handleException(std::exception_ptr error = std::current_exception());

// Cursor back to the default, ERROR log of the message, error box.
void defaultExceptionHandler(const std::exception_ptr &error);

// ERROR log of the message, and of the database engine's own text when the
// message says it in Portuguese.
void logException(const std::exception_ptr &error);

// The application's error box: the message, the application's title as
// caption, the error icon and an OK button (through ui::messageBox).
void showException(const std::exception_ptr &error);

// The message an error shows: Exception::message(), what() of any other
// standard exception, a fixed text for anything else (TCustomTask::MessageOf).
QString exceptionMessage(const std::exception_ptr &error);
bool isAbort(const std::exception_ptr &error);

// Runs work; an error goes to handleException. True when work completed.
template<class Work>
bool runGuarded(Work &&work)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        handleException();
        return false;
    }
}

namespace detail {

template<class Slot, class Tuple, std::size_t... I>
constexpr bool invocableWith(std::index_sequence<I...>)
{
    return std::is_invocable_v<Slot &, std::tuple_element_t<I, Tuple>...>;
}

// Calls slot with as many of the leading arguments as it takes (a signal
// may carry more than the slot wants, as Qt allows).
template<std::size_t N, class Slot, class Tuple>
void callLeading(Slot &slot, Tuple &arguments)
{
    if constexpr (invocableWith<Slot, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            slot(std::get<I>(arguments)...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot cannot take these arguments");
        callLeading<N - 1>(slot, arguments);
    }
}

} // namespace detail

// Wraps a slot (or any callback) so that its errors go to handleException
// instead of up into Qt. The slot gets the leading arguments it takes; its
// result is dropped.
template<class Slot>
auto guarded(Slot slot)
{
    return [slot = std::move(slot)](auto &&...args) mutable {
        try {
            auto arguments = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
            detail::callLeading<sizeof...(args)>(slot, arguments);
        } catch (...) {
            handleException();
        }
    };
}

} // namespace ui
