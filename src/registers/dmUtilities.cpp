/*
 * Module holding two components it owns: the picture-open dialog and the about box. The
 * constructor creates both as Qt children and fills in the about box's text. DataModuleCreate then
 * sets the dialog's bitmap extension and filter, and the about box's version from the executable's
 * file.
 */
#include "src/registers/dmUtilities.h"

#include "lib/core/kxFunc.h"
#include "lib/core/ui/ModalRunner.h"
#include "lib/core/ui/kxDialogs.h"
#include "platform/os/Executable.h"
#include "src/registers/FileDialogs.h"

#include <QFileDialog>

TOpenPictureDialog::TOpenPictureDialog(QObject *owner)
    : QObject(owner)
{}

bool TOpenPictureDialog::Execute()
{
    // A fresh QFileDialog on each call takes the stored settings, so changes made between calls
    // take effect on the next Execute.
    QFileDialog dialog;
    SetUpFileDialog(dialog, objectName(), false, m_filter, m_defaultExt);
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    // On cancel, or with nothing selected, FileName stays unchanged and false is returned.
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().constFirst();
    return true;
}

TUtilities::TUtilities(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("Utilities"));
    // Parented to this module, so both components are freed with it.
    OpenPictureDialog1 = new TOpenPictureDialog(this);
    OpenPictureDialog1->setObjectName(QStringLiteral("OpenPictureDialog1"));

    kxAboutDialog = new TkxAboutDialog(this);
    kxAboutDialog->setObjectName(QStringLiteral("kxAboutDialog"));
    kxAboutDialog->SetCaption(QStringLiteral("Sobre o Pradelo"));
    kxAboutDialog->SetColorA(10930928);
    kxAboutDialog->SetComments(QString());
    kxAboutDialog->SetProductName(QStringLiteral("Pradelo MDF-e"));
    kxAboutDialog->SetCopyright(
        QStringLiteral("Copyright © Quelbrix. Todos os direitos reservados."));
    kxAboutDialog->SetProgrammers(QStringLiteral("Equipe de desenvolvimento Quelbrix"));

    // Runs last, once both components exist, because it configures them.
    DataModuleCreate();
}

TUtilities::~TUtilities() = default;

void TUtilities::DataModuleCreate()
{
    // What the platform registers for its bitmap pictures.
    OpenPictureDialog1->SetDefaultExt(QStringLiteral("bmp"));
    OpenPictureDialog1->SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    kxAboutDialog->SetVersion(GetFileVersionText(platform::os::executablePath()));
}
