// The floor the program's start-up is measured against (bench_startup): a
// bare Qt Widgets program that shows one dialog, which closes itself once
// shown, plus one attach and detach of the given database with the embedded
// engine, as the program's own login does it (user and character set).

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <firebird/Interface.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);

    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IStatus *errors = master->getStatus();
    Firebird::CheckStatusWrapper wrapper(errors);
    Firebird::CheckStatusWrapper *status = &wrapper;
    Firebird::IProvider *provider = master->getDispatcher();
    const char user[] = "PRADELO";
    const char charset[] = "ISO8859_1";
    unsigned char dpb[64];
    unsigned length = 0;
    dpb[length++] = isc_dpb_version1;
    dpb[length++] = isc_dpb_user_name;
    dpb[length++] = sizeof user - 1;
    for (char c : user)
        if (c)
            dpb[length++] = static_cast<unsigned char>(c);
    dpb[length++] = isc_dpb_lc_ctype;
    dpb[length++] = sizeof charset - 1;
    for (char c : charset)
        if (c)
            dpb[length++] = static_cast<unsigned char>(c);
    Firebird::IAttachment *attachment = provider->attachDatabase(status, argv[1], length, dpb);
    if (status->getState() & Firebird::IStatus::STATE_ERRORS) {
        std::fprintf(stderr, "attach failed: %s\n", argv[1]);
        return 1;
    }
    attachment->detach(status);
    provider->release();
    errors->dispose();

    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Usuário"), &dialog));
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    dialog.exec();
    return 0;
}
