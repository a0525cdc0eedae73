#pragma once

// The MDF-e web services: a factory binds a service object to a layout, an
// environment, a state and a certificate; the object offers the five
// operations, each taking the message version and the request XML and giving
// the authority's reply document. The send uses the synchronous reception:
// the signed MDFe, gzip-compressed and Base64-encoded.

#include "platform/fiscalcom/ComponentSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::fiscalcom {

class Credential;
class SoapClient;

enum class MdfeService { StatusServico, RecepcaoSinc, RecepcaoEvento, Consulta, ConsNaoEnc };

// The address of a service: the authority's host for the environment (1
// production, 2 homologation), or the settings' base address when set.
QString mdfeServiceUrl(MdfeService service, int tpAmb, const ComponentSettings &settings);

// The content the synchronous reception sends: the MDFe element of xml (the
// root itself, or the one inside an enviMDFe), gzip-compressed and
// Base64-encoded. Raises ComponentError when xml holds no MDF-e.
QByteArray mdfeSendContent(const QByteArray &xml);

class MdfeWebService
{
public:
    MdfeWebService(int tpAmb, QString cUF, std::shared_ptr<const Credential> credential,
                   ComponentSettings settings);
    virtual ~MdfeWebService();

    virtual QByteArray recepcao(const QString &version, const QByteArray &xml);
    virtual QByteArray recepcaoEvento(const QString &version, const QByteArray &xml);
    virtual QByteArray consSit(const QString &version, const QByteArray &xml);
    virtual QByteArray consStatServ(const QString &version, const QByteArray &xml);
    virtual QByteArray consNaoEnc(const QString &version, const QByteArray &xml);

private:
    QByteArray call(MdfeService service, const QString &version, const QByteArray &content);

    int m_tpAmb;
    QString m_cUF;
    ComponentSettings m_settings;
    std::unique_ptr<SoapClient> m_client;
};

class MdfeWebServiceFactory
{
public:
    explicit MdfeWebServiceFactory(ComponentSettings settings = componentSettings());

    // layout 3 (MDF-e 3.00); tpAmb 1 or 2; cUF the two-digit state code; the
    // certificate of that serial in the store of that code.
    std::unique_ptr<MdfeWebService> createWebService(int layout, int tpAmb, const QString &cUF,
                                                     const QString &serial, int storeCode) const;

private:
    ComponentSettings m_settings;
};

} // namespace platform::fiscalcom
