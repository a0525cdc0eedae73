/*
 * Implements the test modal runner. run hands each dialog the oldest queued script, so scripts are
 * used one per dialog in order, and records the dialog's name, title, kind and result in m_shown.
 * ModalDriverScope installs its shared driver as the modal runner for its lifetime and clears it
 * when destroyed.
 */
#include "tests/support/gui/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace testsupport::gui {

void ModalDriver::queue(Script script)
{
    m_scripts.append(std::move(script));
}

int ModalDriver::run(QDialog &dialog, ui::ModalKind kind)
{
    if (kind == ui::ModalKind::Message && m_messagesRunModal) {
        const int result = dialog.exec();
        m_shown.append({dialog.objectName(), dialog.windowTitle(), kind, result});
        return result;
    }
    // Cleared first, so a dialog the script hides without accepting or rejecting reports 0 rather
    // than an earlier result.
    dialog.setResult(0);
    dialog.show();
    showActive(&dialog);
    if (!m_scripts.isEmpty()) {
        const Script script = m_scripts.takeFirst();
        script(dialog);
    }
    if (dialog.isVisible())
        dialog.reject();
    m_shown.append({dialog.objectName(), dialog.windowTitle(), kind, dialog.result()});
    return dialog.result();
}

ModalDriverScope::ModalDriverScope()
    : m_driver(std::make_shared<ModalDriver>())
{
    ui::setModalRunner(m_driver);
}

ModalDriverScope::~ModalDriverScope()
{
    ui::setModalRunner(nullptr);
}

bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window);
}

} // namespace testsupport::gui
