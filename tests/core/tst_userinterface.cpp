/*
 * Tests the scope that blocks user input. Nested scopes block once and release once, and input
 * comes back only when the outermost scope ends, including when that scope is left by an
 * exception. ScriptedUserInterfaceScope installs a scripted interface that records each change of
 * the block state.
 */
#include "lib/core/UserInterface.h"

#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(InputBlockScope, NestedScopesBlockOnceAndGiveInputBackWithTheLast)
{
    testsupport::ScriptedUserInterfaceScope ui;
    {
        ui::InputBlockScope primeiro;
        EXPECT_TRUE(ui->inputBlocked());
        {
            ui::InputBlockScope segundo;
        }
        EXPECT_TRUE(ui->inputBlocked());
    }
    // Only two changes are recorded, so the inner scope neither blocks again nor releases.
    EXPECT_EQ(ui->inputBlockChanges(), QList<bool>({true, false}));
}

TEST(InputBlockScope, InputComesBackWhenTheWorkFails)
{
    testsupport::ScriptedUserInterfaceScope ui;
    try {
        ui::InputBlockScope bloqueio;
        throw std::runtime_error("falhou");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(ui->inputBlocked());
}

} // namespace
