// The handler convention, written once.
//
// An operation that checks its input or calls something that can fail runs
// its whole body through RunHandled with its own caption and failure value:
//
//   bool GraphicsElement::SetPixel(...) {
//       return RunHandled(CaptionSetPixel, false, [&] { ...; return true; });
//   }
//
// Three handlers, in this order:
//   1. Orvo::Error::Exception  -> error box with its own message and caption;
//   2. std::exception          -> error box with what(), under the operation's caption;
//   3. ToolkitException        -> error box with its message, under the operation's caption.
// After a box the failure value is returned; nothing is rethrown, and
// exceptions of any other type pass through untouched.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "error/Exception.h"
#include "error/MessageBox.h"
#include "error/ToolkitException.h"

namespace Orvo::Error {

// Shows the box for the exception being handled. Called only from the catch
// clauses below.
inline void ShowCaught(const Exception& error) {
    ShowErrorBox(error.GetMessage(), error.GetCaption());
}

// Runs body() under the three handlers; answers its result, or failureValue
// after a handler has shown its box.
template <typename Result, typename Body>
Result RunHandled(std::u16string_view caption, Result failureValue, Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const Exception& error) {
        ShowCaught(error);
    } catch (const std::exception& error) {
        ShowErrorBox(std::string(error.what()), std::u16string(caption));
    } catch (const ToolkitException& error) {
        ShowErrorBox(error.Message(), std::u16string(caption));
    }
    return failureValue;
}

// The same for an operation without a result (an event handler, a setter).
// Answers true when the body ran to its end, false after a handler.
template <typename Body>
bool RunHandledAction(std::u16string_view caption, Body&& body) {
    return RunHandled(caption, false, [&] {
        std::forward<Body>(body)();
        return true;
    });
}

}  // namespace Orvo::Error
