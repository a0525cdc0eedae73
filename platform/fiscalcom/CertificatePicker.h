#pragma once

// The certificate choice: lists the certificates of a store (subject, CNPJ or
// CPF, serial, validity) through the prompter (Prompts.h) and gives
// the serial of the chosen one.

#include "platform/fiscalcom/ComponentSettings.h"

#include <QString>

namespace platform::fiscalcom {

class CertificatePicker
{
public:
    explicit CertificatePicker(ComponentSettings settings = componentSettings());

    // True with the serial when the user chose a certificate; false when the
    // user cancelled or the store holds none (the user is told so).
    bool select(QString &serial, int storeCode) const;

    // What the user is told when the store holds no certificate, instead of
    // the bare "none found in <folder>": the caller knows where the stores
    // are configured.
    void setEmptyStoreMessage(const QString &message) { m_emptyStoreMessage = message; }

private:
    ComponentSettings m_settings;
    QString m_emptyStoreMessage;
};

} // namespace platform::fiscalcom
