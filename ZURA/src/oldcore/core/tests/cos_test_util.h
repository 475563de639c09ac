// Helpers shared by the Cos object, tokenizer and parser tests.
#pragma once

#include "base/Core_Exception.h"
#include "cos/OutputBuffer.h"
#include "cos/PDFObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// The bytes an object writes, given the delimiter flag.
inline std::string Saved(Core::PDFObject& object, bool previousEndsWithDelimiter = true)
{
    Core::CMemory_Output_Buffer out(1024);
    object.Save(out, previousEndsWithDelimiter);
    return out.GetString();
}

// Runs fn and checks that it raises a core exception of class E with the
// code and, when given, the message (the message is the first line of what()).
template <class E = Core::CCore_Exception>
::testing::AssertionResult RaisesCore(const std::function<void()>& fn, int code, const std::string& message = {})
{
    try {
        fn();
    } catch (const E& e) {
        if (e.GetCode() != code)
            return ::testing::AssertionFailure() << "code " << e.GetCode() << ", wanted " << code << ": " << e.what();
        const std::string what = e.what();
        if (!message.empty() && what.find("Message: " + message + "\n") != 0)
            return ::testing::AssertionFailure() << "message: " << what;
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}
