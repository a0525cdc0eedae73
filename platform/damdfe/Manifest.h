/*
 * Plain data read from an MDF-e XML and shown on the DAMDFE. Every value stays the string the
 * document carries, and lists keep document order. The bool flags, false by default apart from
 * traction, stand beside groups whose structs always exist, even with empty fields.
 */
#pragma once

// What the DAMDFE shows of a manifest, as read from its XML. Values are kept
// as the document writes them; the page formats them.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform::damdfe {

struct Person
{
    QString name;
    QString cnpj;
    QString cpf;
    QString foreignId;
};

struct Municipality
{
    QString code;
    QString name;
};

struct Vehicle
{
    bool traction = true;
    QString plate;
    QString uf;
    QString renavam;
    QString tare;
    QString capacityKg;
    QString capacityM3;
    // owner and ownerRntrc go with this flag.
    bool hasOwner = false;
    Person owner;
    QString ownerRntrc;
};

struct TollVoucher
{
    QString supplierCnpj;
    QString payerCnpj;
    QString payerCpf;
    QString purchase;
    QString value;
    QString type;
};

struct Ciot
{
    QString code;
    QString cnpj;
    QString cpf;
};

struct Contractor
{
    Person person;
    QString contract;
    QString contractValue;
};

struct RoadModal
{
    QString rntrc;
    QList<Ciot> ciots;
    QList<TollVoucher> tollVouchers;
    QString vehicleCategory;
    QList<Contractor> contractors;
    QList<Vehicle> vehicles; // the traction vehicle first
    QList<Person> drivers;
    QString portSchedule;
    QStringList seals;
};

struct LinkedDocument
{
    QString type; // "CT-e", "NF-e", "MDF-e"
    QString key;
};

struct Unloading
{
    Municipality municipality;
    QList<LinkedDocument> documents;
};

struct Insurance
{
    QString responsible; // respSeg
    QString responsibleCnpj;
    QString responsibleCpf;
    QString insurer;
    QString insurerCnpj;
    QString policy;
    QStringList endorsements;
};

struct Place
{
    QString cep;
    QString latitude;
    QString longitude;
};

struct Protocol
{
    QString key;
    QString received; // dhRecbto
    QString number;
    QString status;
    QString reason;
};

struct Manifest
{
    QString key; // the 44 characters of the access key

    // ide
    QString environment; // tpAmb: 1 production, 2 homologation
    QString issuerType;
    QString carrierType;
    QString model;
    QString series;
    QString number;
    QString modal;
    QString issued;   // dhEmi
    QString emission; // tpEmis: 1 normal, 2 contingency, 3 special regime
    QString ufStart;
    QString ufEnd;
    QList<Municipality> loading;
    QStringList route;
    QString tripStart;
    QString greenChannel;
    QString laterLoading;

    // emit
    Person issuer;
    QString issuerIe;
    QString issuerTradeName;
    QString street;
    QString streetNumber;
    QString complement;
    QString district;
    QString city;
    QString cityCode;
    QString cep;
    QString uf;
    QString phone;
    QString email;

    // modal
    bool hasRoad = false;
    RoadModal road;
    // The simple fields of the other modals, in document order (label, value).
    QList<QPair<QString, QString>> otherModal;

    QList<Unloading> unloading;
    QList<Insurance> insurance;

    bool hasProduct = false;
    QString cargoType;
    QString product;
    QString gtin;
    QString ncm;
    bool hasLotacao = false;
    Place loadPlace;
    Place unloadPlace;

    QString countCte;
    QString countNfe;
    QString countMdfe;
    QString cargoValue;
    QString weightUnit;
    QString weight;

    // The manifest's own seal list, separate from RoadModal::seals.
    QStringList seals;
    QString fiscoInfo;
    QString complementaryInfo;

    QString qrCode;

    bool hasProtocol = false;
    Protocol protocol;

    // Each check compares one exact code: environment "2" is homologation, and anything else,
    // including an empty value, is not. contingency tests emission for "2" only, so code 3 does
    // not count.
    bool homologation() const { return environment == QLatin1String("2"); }
    bool contingency() const { return emission == QLatin1String("2"); }
    // Counts the linked documents over all unloading municipalities; example: two municipalities
    // with 3 and 2 documents give 5. It does not read countCte, countNfe or countMdfe.
    int documentCount() const
    {
        int n = 0;
        for (const Unloading &u : unloading)
            n += int(u.documents.size());
        return n;
    }
};

} // namespace platform::damdfe
