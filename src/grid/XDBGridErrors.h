#pragma once

// Errors of the grid and the one place where the grid hands an error that
// reached an event handler to the user.

#include "lib/core/Exception.h"
#include "platform/db/DataSetError.h"

#include <QString>

#include <exception>
#include <functional>

// A refused grid operation ("Circular datalinks are not allowed").
MDFE_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);
// A data-access error raised by the grid itself.
class EDatabaseError : public platform::db::DataSetError
{
public:
    using DataSetError::DataSetError;
};

namespace xgrid {
inline const char *const kCircularDataLink = "Circular datalinks are not allowed";
inline const char *const kUniDirectional = "Operation not allowed on a unidirectional dataset";
inline const char *const kClosedDataSet = "Cannot perform this operation on a closed dataset";
inline const char *const kTooManyColumns = "Grid requested to display more than 256 columns";
inline const char *const kDeleteRecord = "Delete record?";
inline const char *const kDeleteSelected = "Delete all selected records?";
inline const char *const kConfirmCaption = "Confirm";
} // namespace xgrid

// Asks the user to confirm (caption "Confirm"); true when confirmed.
bool GridConfirm(const QString &question);

// Shows an error that escaped a grid event handler (paint, mouse, key,
// timer) to the user; EAbort stays silent. Never throws.
void GridHandleException(const std::exception &error) noexcept;
void GridHandleUnknownException() noexcept;

// Runs an event handler body so that no exception leaves it.
template<typename F>
void GridGuarded(F &&body) noexcept
{
    try {
        body();
    } catch (const std::exception &e) {
        GridHandleException(e);
    } catch (...) {
        GridHandleUnknownException();
    }
}

// The default system beep that marks a refused or failed grid action.
// Tests install a handler that counts beeps; an empty handler restores the
// real one.
void GridBeep();
void SetGridBeepHandler(std::function<void()> handler);
