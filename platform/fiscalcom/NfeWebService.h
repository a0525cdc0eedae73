#pragma once

// The NF-e web services: the state services of the authoriser that serves the
// given state (status, reception, receipt, situation, voiding, taxpayer
// register, events) and the national ones (EPEC, download, GTIN), made by one
// factory and used like the MDF-e services.

#include "platform/fiscalcom/ComponentSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::fiscalcom {

class Credential;
class SoapClient;

enum class NfeService {
    StatusServico,
    Autorizacao,
    RetAutorizacao,
    ConsultaProtocolo,
    Inutilizacao,
    ConsultaCadastro,
    RecepcaoEvento,
    // national services
    RecepcaoEpec,
    Download,
    ConsultaGtin,
};

// The address of a service for the state letters and environment; raises
// ComponentError for a state whose authoriser the table does not know. With
// the settings' NF-e base address every service is served under that base.
QString nfeServiceUrl(NfeService service, const QString &uf, int tpAmb,
                      const ComponentSettings &settings);

class NfeWebService
{
public:
    NfeWebService(QString uf, int tpAmb, QString cUF,
                  std::shared_ptr<const Credential> credential, ComponentSettings settings);
    virtual ~NfeWebService();

protected:
    QByteArray call(NfeService service, const QString &version, const QByteArray &xml);

private:
    QString m_uf;
    int m_tpAmb;
    QString m_cUF;
    ComponentSettings m_settings;
    std::unique_ptr<SoapClient> m_client;
};

class NfeStateWebService : public NfeWebService
{
public:
    using NfeWebService::NfeWebService;

    QByteArray consStatServ(const QString &version, const QByteArray &xml);
    QByteArray recepcao(const QString &version, const QByteArray &xml);
    QByteArray consReci(const QString &version, const QByteArray &xml);
    QByteArray consSit(const QString &version, const QByteArray &xml);
    QByteArray inutilizacao(const QString &version, const QByteArray &xml);
    QByteArray consCad(const QString &version, const QByteArray &xml);
    QByteArray recepcaoEvento(const QString &version, const QByteArray &xml);
};

class NfeNationalWebService : public NfeWebService
{
public:
    using NfeWebService::NfeWebService;

    QByteArray recepcaoEpec(const QString &version, const QByteArray &xml);
    QByteArray download(const QString &version, const QByteArray &xml);
    QByteArray consGtin(const QString &version, const QByteArray &xml);
};

class NfeWebServiceFactory
{
public:
    explicit NfeWebServiceFactory(ComponentSettings settings = componentSettings());

    // layout 5 (NF-e 4.00); serviceUf the letters of the state whose
    // authoriser answers; cUF its two-digit code.
    std::unique_ptr<NfeStateWebService> createWebService(int layout, int tpAmb,
                                                         const QString &serviceUf,
                                                         const QString &cUF,
                                                         const QString &serial,
                                                         int storeCode) const;
    // layout 5, or 3 for the download.
    std::unique_ptr<NfeNationalWebService> createWebServiceNacional(int layout, int tpAmb,
                                                                    const QString &cUF,
                                                                    const QString &serial,
                                                                    int storeCode) const;

private:
    ComponentSettings m_settings;
};

} // namespace platform::fiscalcom
