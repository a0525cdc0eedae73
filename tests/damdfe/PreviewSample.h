#pragma once

// A manifest for the preview tests: authorised, with as many NF-e as asked
// (400 make several pages); where the preview's widgets stand.

#include "platform/damdfe/Manifest.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <QAction>
#include <QRect>
#include <QToolButton>
#include <QWidget>

inline platform::damdfe::Manifest previewSample(int documents = 400)
{
    using namespace platform::damdfe;
    Manifest m;
    m.key = mdfedoc::sampleKey(58, 1);
    m.environment = QStringLiteral("1");
    m.model = QStringLiteral("58");
    m.series = QStringLiteral("1");
    m.number = QStringLiteral("1");
    m.modal = QStringLiteral("1");
    m.issued = QStringLiteral("2024-03-05T14:07:09-03:00");
    m.emission = QStringLiteral("1");
    m.ufStart = QStringLiteral("SP");
    m.ufEnd = QStringLiteral("RJ");
    m.issuer.name = QStringLiteral("Emitente");
    m.issuer.cnpj = QStringLiteral("12345678000195");
    m.cargoValue = QStringLiteral("10.00");
    m.weight = QStringLiteral("1.0000");
    m.hasProtocol = true;
    m.protocol.number = QStringLiteral("935240000000001");
    Unloading u;
    u.municipality = Municipality{QStringLiteral("3304557"), QStringLiteral("Rio de Janeiro")};
    for (int i = 0; i < documents; ++i)
        u.documents << LinkedDocument{QStringLiteral("NF-e"), mdfedoc::sampleKey(55, 100 + i)};
    m.unloading << u;
    return m;
}

// The widget's rectangle on the desktop.
inline QRect onDesktop(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The preview's tool button of the action with this text.
inline QToolButton *buttonOf(const QWidget &window, const QString &text)
{
    for (QToolButton *button : window.findChildren<QToolButton *>())
        if (button->defaultAction() && button->defaultAction()->text() == text)
            return button;
    return nullptr;
}
