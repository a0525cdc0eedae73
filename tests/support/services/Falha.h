#pragma once

// The message of the error a step raises (every error of the program derives
// from Exception), or nullopt when the step passes.
//
//     EXPECT_EQ(testsupport::falha([&] { registro->Save(); }), QStringLiteral("CPF inválido"));

#include "lib/core/Exception.h"

#include <QString>

#include <optional>

namespace testsupport {

template<typename Step>
std::optional<QString> falha(Step step)
{
    try {
        step();
        return std::nullopt;
    } catch (const Exception &e) {
        return e.message();
    }
}

} // namespace testsupport
