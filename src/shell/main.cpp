#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MDF-e - Emissão de Documentos Fiscais"));
    QLabel label(QStringLiteral("MDF-e - Emissão de Documentos Fiscais"));
    label.setWindowTitle(QApplication::applicationName());
    label.resize(480, 120);
    label.show();
    return QApplication::exec();
}
