#pragma once

// Pieces shared by the stand-in's transport and its MDF-e and NF-e services.

#include "tests/support/authority/AuthorityServer.h"

#include <QHash>

#include <condition_variable>
#include <mutex>

namespace authority::internal {

QString escape(const QString &text);
// <name>escaped text</name>
QString el(const QString &name, const QString &text);
QString nowText();   // "yyyy-MM-ddTHH:mm:ss-03:00"
bool checkDigitOk(const QString &key);
// The first 43 characters of the key followed by their check digit.
QString withCheckDigit(const QString &key);
// The reply document with the spoiling a failure asks for (nothing for the others).
QByteArray spoilReply(Failure failure, const QByteArray &document);

struct Check
{
    int cStat = 0; // 0: accepted
    QString xMotivo;
};

// The checks every message gets: UTF-8, no editing characters between tags,
// no prefixes, one namespace, schema (when a schema folder is given).
Check checkMessage(const QByteArray &message, const QString &documentNamespace,
                   const QString &schemaFolder, bool nfe);

struct State
{
    mutable std::mutex mutex;
    QHash<QString, ManifestRecord> manifests;
    QHash<QString, NfeRecord> nfes;
    QList<QPair<QString, QPair<int, int>>> voided;
    QHash<QString, QStringList> receipts; // NF-e receipt -> keys
    QHash<QString, QByteArray> receiptProts;
    int statusCode = 107;
    int pendingPolls = 0;
    QHash<QString, int> pollsLeft;
    qint64 protocolCounter = 0;
    QString nextProtocol(const QString &prefix);
};

struct Context
{
    const Settings &settings;
    State &state;
    QString cUF; // from the request header, "43" when absent
};

// Each returns the reply document (without declaration).
QByteArray mdfeService(const Context &ctx, const QString &service, const QByteArray &message);
QByteArray nfeService(const Context &ctx, const QString &service, const QByteArray &message);

} // namespace authority::internal
