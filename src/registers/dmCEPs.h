#pragma once

// The postal-code register (table ceps, read with its district, street type
// and city). A code of eight characters that the database does not know is
// asked of the postal-code web service (when the station key
// "miscelaneas.consultar_cep_auto" is on, its default) and the answer is
// stored in ceps_ce, which the database mirrors into ceps, so the code is
// found locally from then on. A code the service does not know, or a
// computer without connection, simply gives no result.
//
// The start-up data module keeps one instance (TBizObj::New, no owner).

#include "src/data/dmDataSetBizObj.h"

#include <QString>
#include <QVariant>

#include <memory>

class ICepInfo;

class TCEPS : public TDataSetBizObj
{
    Q_OBJECT

public:
    explicit TCEPS(QObject *owner = nullptr);
    ~TCEPS() override;

    // The code, from the database or else from the web look-up; true when
    // the query holds it at the end. A failure to store the web answer rolls
    // its transaction back and reaches the caller, with the query closed.
    bool Find(const QVariant &key) override;
    // Every code in that order (an ORDER BY text of the code).
    bool FindAll(const QString &order) override;
    // In the database only; no web look-up.
    bool CheckExist(const QVariant &key) override;

    // The row ceps_ce receives for a web answer: the code and the municipality
    // code as digits, the street upper-cased with its first "AVENIDA " made
    // "AV. " and its first "RUA " made "R. ", the other texts trimmed and
    // upper-cased.
    struct TCepWeb
    {
        QString acep;
        QString alogradouro;
        QString acomplement;
        QString nome_bairro;
        QString nome_cidade;
        QString auf;
        QString cod_municipio;
    };
    static TCepWeb NormalizarCepWeb(const ICepInfo &info);

private:
    // The web answer, or null when there is none (unknown code, no
    // connection, the service out of reach).
    std::shared_ptr<ICepInfo> ConsultarWeb(const QString &cep);
    void GravarCepWeb(const ICepInfo &info);
};

// The process-wide instance the start-up makes and frees at exit (not
// owned here); null outside that time.
TCEPS *CEPS();
// Sets the process-wide instance; returns the previous one.
TCEPS *SetCEPS(TCEPS *instance);
