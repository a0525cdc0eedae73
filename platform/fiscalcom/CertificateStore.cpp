/*
 * Lists the PKCS#12 files of a store folder and opens them with OpenSSL. Each opened file becomes
 * a Credential that owns the certificate, private key and issuer chain, together with a
 * CertificateInfo describing it. Two process-wide memories avoid repeated work. A run memory,
 * under its own mutex, keeps the passwords that worked, the files opened and the files whose
 * password was refused, each keyed by path and checked against modification time and size. A
 * per-folder index, under indexMutex, keeps the file list and the settled answers while an inotify
 * watch reports no change. certificates() and find() take a snapshot of the index and pass each
 * file to credentialOf, which reuses a kept answer or calls open().
 */
#include "platform/fiscalcom/CertificateStore.h"

#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/Libraries.h"
#include "platform/fiscalcom/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

#include <sys/inotify.h>
#include <unistd.h>

namespace platform::fiscalcom {

namespace {

// How many times open() prompts for one file before giving up; cancelling the prompt ends the
// attempts sooner.
constexpr int kPasswordAttempts = 3;

// Takes the first common-name entry, since the search starts after index -1. A null name, no such
// entry, or a failed UTF-8 conversion gives an empty string; the buffer OpenSSL allocates is freed
// after copying.
QString commonName(const X509_NAME *name)
{
    if (!name)
        return {};
    int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0)
        return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char *utf8 = nullptr;
    int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return {};
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

// struct tm counts years from 1900 and months from 0, hence the offsets. The time is read as UTC,
// and a null or unconvertible time gives a null QDateTime.
QDateTime asn1Time(const ASN1_TIME *time)
{
    struct tm parts = {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec),
                     QTimeZone::utc());
}

// Keeps only characters QChar::isDigit accepts, so "12.345-6" gives "123456".
QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

// String-typed values are read byte for byte as Latin-1; any other ASN.1 type gives an empty
// string.
QString otherNameText(const ASN1_TYPE *value)
{
    if (!value)
        return {};
    switch (value->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING: {
        const ASN1_STRING *s = value->value.asn1_string;
        return QString::fromLatin1(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)),
                                   ASN1_STRING_length(s));
    }
    default:
        return {};
    }
}

// The holder's CNPJ or CPF: the ICP-Brasil subject alternative names first
// (2.16.76.1.3.3 CNPJ; 2.16.76.1.3.1 birth date then CPF), else the digits
// after the last colon of the common name.
QString holderDocument(X509 *certificate, const QString &subjectName)
{
    QString cnpj;
    QString cpf;
    auto *names = static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    if (names) {
        for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
            const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
            if (name->type != GEN_OTHERNAME)
                continue;
            // The 1 asks for the dotted numeric form rather than a name, so the comparisons below
            // match; longer text is cut to the buffer.
            char oid[64];
            OBJ_obj2txt(oid, sizeof oid, name->d.otherName->type_id, 1);
            const QString text = otherNameText(name->d.otherName->value);
            // A later matching entry overwrites an earlier one. The CNPJ needs exactly 14 digits.
            // The CPF is the 11 characters after the first 8 of a value at least 19 long.
            if (qstrcmp(oid, "2.16.76.1.3.3") == 0 && digitsOf(text).size() == 14)
                cnpj = digitsOf(text);
            else if (qstrcmp(oid, "2.16.76.1.3.1") == 0 && text.size() >= 19)
                cpf = text.mid(8, 11);
        }
        GENERAL_NAMES_free(names);
    }
    if (!cnpj.isEmpty())
        return cnpj;
    // An 11-character CPF whose digit count is 11 is all digits; anything else falls back to the
    // common name.
    if (!cpf.isEmpty() && digitsOf(cpf).size() == 11)
        return cpf;
    // For a subject like "NAME:12345678901", the tail after the last colon has 11 characters, all
    // digits, and is returned; a tail with other characters or another length gives nothing.
    const int colon = subjectName.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString tail = subjectName.mid(colon + 1).trimmed();
        if ((tail.size() == 11 || tail.size() == 14) && digitsOf(tail) == tail)
            return tail;
    }
    return {};
}

CertificateInfo describe(X509 *certificate, const QString &filePath)
{
    CertificateInfo info;
    // The serial goes integer to BIGNUM to hex and is normalised, so a hex of "0A1B" is stored as
    // "A1B", the same form find() compares against; if the conversion fails, serial stays empty.
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    if (bn) {
        char *hex = BN_bn2hex(bn);
        info.serial = normaliseSerial(QString::fromLatin1(hex));
        OPENSSL_free(hex);
        BN_free(bn);
    }
    info.subjectName = commonName(X509_get_subject_name(certificate));
    info.issuerName = commonName(X509_get_issuer_name(certificate));
    info.document = holderDocument(certificate, info.subjectName);
    info.notBefore = asn1Time(X509_get0_notBefore(certificate));
    info.notAfter = asn1Time(X509_get0_notAfter(certificate));
    info.filePath = filePath;
    return info;
}

// Modification time and size together identify the version of a file; credential is null in
// declined entries.
struct CachedFile
{
    QDateTime modified;
    qint64 size = 0;
    std::shared_ptr<const Credential> credential;
};

// Process-wide memory of the run: passwords given, files already opened and
// files whose password the user would not give (not asked again this run).
struct RunMemory
{
    std::mutex mutex;
    QStringList passwords;
    QHash<QString, CachedFile> files;
    QHash<QString, CachedFile> declined;
};

// Created on first use and shared by every thread; each access to its fields holds its mutex.
RunMemory &memory()
{
    static RunMemory m;
    return m;
}

struct Pkcs12Deleter
{
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;

// A file without a MAC reports true for any password. A nullopt password is checked as a null
// pointer, which differs from an empty string, so open() tries both.
bool passwordOpens(PKCS12 *p12, const std::optional<QByteArray> &password)
{
    if (!PKCS12_mac_present(p12))
        return true;
    if (!password)
        return PKCS12_verify_mac(p12, nullptr, 0) == 1;
    return PKCS12_verify_mac(p12, password->constData(), int(password->size())) == 1;
}

// On success, ownership of the key, the certificate and the popped issuers passes to the
// Credential, whose destructor frees them. A parse failure throws with OpenSSL's error text.
std::shared_ptr<const Credential>
parse(PKCS12 *p12, const std::optional<QByteArray> &password, const QString &filePath)
{
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *chain = nullptr;
    const char *pass = password ? password->constData() : nullptr;
    if (PKCS12_parse(p12, pass, &key, &certificate, &chain) != 1) {
        throw ComponentError(QStringLiteral("Não foi possível ler o certificado digital %1: %2")
                                 .arg(QFileInfo(filePath).fileName(), takeOpenSslErrors()),
                             FailureCause::Certificate);
    }
    QList<X509 *> issuers;
    // Popping from the end and prepending keeps the issuers in the stack's own order.
    while (chain && sk_X509_num(chain) > 0)
        issuers.prepend(sk_X509_pop(chain));
    sk_X509_free(chain);
    // Without both a certificate and its key, every object taken so far is freed before throwing.
    if (!certificate || !key) {
        X509_free(certificate);
        EVP_PKEY_free(key);
        for (X509 *issuer : std::as_const(issuers))
            X509_free(issuer);
        throw ComponentError(
            QStringLiteral("O arquivo %1 não contém um certificado com a sua chave privada")
                .arg(QFileInfo(filePath).fileName()),
            FailureCause::Certificate);
    }
    CertificateInfo info = describe(certificate, filePath);
    return std::make_shared<Credential>(certificate, key, std::move(info), std::move(issuers));
}

// Brace-initialised with only a credential, or with nothing, settled stays true and refused false,
// so `return {}` is a settled "not a certificate".
struct Opened
{
    std::shared_ptr<const Credential> credential;
    // The answer holds until the file changes (false: ask again next time).
    bool settled = true;
    // No password opened it (wrong, or none given).
    bool refused = false;
};

// Opens one PKCS#12 file, asking for its password when none known opens it.
// No credential when the file is not a PKCS#12 or no right password was
// given (then refused is set); raises when the file cannot be read otherwise.
Opened open(const QString &filePath)
{
    RunMemory &run = memory();
    const QFileInfo fileInfo(filePath);
    // A memo entry counts only while the file's current modification time and size still match
    // what was recorded.
    auto unchanged = [&](const QHash<QString, CachedFile> &memo) {
        auto it = memo.constFind(filePath);
        return it != memo.constEnd() && it->modified == fileInfo.lastModified()
               && it->size == fileInfo.size();
    };
    {
        std::lock_guard lock(run.mutex);
        // A cached credential or a recorded refusal ends the call before the file is read again.
        if (unchanged(run.files))
            return {run.files.value(filePath).credential};
        if (unchanged(run.declined))
            return {nullptr, true, true};
    }

    QFile file(filePath);
    // An unreadable file or bytes that are not PKCS#12 give a settled null credential without
    // prompting.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(bytes.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, long(bytes.size())));
    if (!p12) {
        ERR_clear_error();
        return {};
    }

    // An empty outer optional means no password has worked yet; an inner nullopt means the null
    // password worked, and an inner empty array means the empty string worked.
    std::optional<std::optional<QByteArray>> chosen;
    QStringList known;
    {
        std::lock_guard lock(run.mutex);
        // The passwords are copied so the mutex is not held while they are tried or while the user
        // is prompted.
        known = run.passwords;
    }
    for (const QString &candidate : std::as_const(known)) {
        if (passwordOpens(p12.get(), candidate.toUtf8())) {
            chosen = candidate.toUtf8();
            break;
        }
    }
    if (!chosen) {
        if (passwordOpens(p12.get(), QByteArray()))
            chosen = QByteArray();
        else if (passwordOpens(p12.get(), std::nullopt))
            chosen = std::optional<QByteArray>();
    }
    // The first attempt uses the plain prompt and later attempts the second text. A password that
    // works is added to run.passwords so other files try it before prompting.
    for (int attempt = 0; !chosen && attempt < kPasswordAttempts; ++attempt) {
        const QString prompt = attempt == 0
                                   ? QStringLiteral("Informe a senha do certificado digital %1:")
                                   : QStringLiteral("Senha incorreta. Informe a senha do "
                                                    "certificado digital %1:");
        const std::optional<QString> typed = prompter().askSecret(
            QStringLiteral("Certificado Digital"), prompt.arg(fileInfo.fileName()));
        if (!typed)
            break;
        if (passwordOpens(p12.get(), typed->toUtf8())) {
            chosen = typed->toUtf8();
            std::lock_guard lock(run.mutex);
            if (!run.passwords.contains(*typed))
                run.passwords << *typed;
        }
    }
    // Failed MAC checks leave entries on OpenSSL's error queue; clearing them keeps them out of a
    // later error message.
    ERR_clear_error();
    if (!chosen) {
        // Nobody could be asked yet: ask again once someone can answer.
        if (prompterBound()) {
            std::lock_guard lock(run.mutex);
            run.declined.insert(filePath, {fileInfo.lastModified(), fileInfo.size(), nullptr});
            return {nullptr, true, true};
        }
        return {nullptr, false, true};
    }

    // If parse throws, nothing is cached for the file, so the next look-up reads it again.
    std::shared_ptr<const Credential> credential = parse(p12.get(), *chosen, filePath);
    std::lock_guard lock(run.mutex);
    run.files.insert(filePath, {fileInfo.lastModified(), fileInfo.size(), credential});
    return {credential};
}

// Returns the readable regular files matching the four patterns, sorted by name; a path is added
// only if not already listed.
QStringList storeFiles(const QString &folder)
{
    QDir dir(folder);
    QStringList paths;
    const QStringList names = dir.entryList({QStringLiteral("*.pfx"),
                                             QStringLiteral("*.p12"),
                                             QStringLiteral("*.PFX"),
                                             QStringLiteral("*.P12")},
                                            QDir::Files | QDir::Readable,
                                            QDir::Name);
    for (const QString &name : names)
        if (!paths.contains(dir.filePath(name)))
            paths << dir.filePath(name);
    return paths;
}

// A store folder as last seen: its files listed once and what each one gave,
// kept while a watch on the folder reports no change (a file added, removed,
// renamed, written or its permissions changed, or the folder itself gone).
// Where no watch can be set, every look-up lists and checks the folder.
struct StoreIndex
{
    int watch = -1; // inotify descriptor, non-blocking
    // Taken from nextGeneration at each rebuild; remember() stores an answer only while the index
    // still carries the generation that answer was computed against.
    quint64 generation = 0;
    bool exists = false;
    QStringList files;
    QHash<QString, std::shared_ptr<const Credential>> opened; // settled answers per file
};

// A copy taken under indexMutex, so files are opened without holding it; watched says whether kept
// answers may be reused.
struct StoreSnapshot
{
    bool exists = false;
    QStringList files;
    QHash<QString, std::shared_ptr<const Credential>> opened;
    quint64 generation = 0;
    bool watched = false;
};

std::mutex indexMutex;
QHash<QString, StoreIndex> storeIndexes;
// One counter for every folder, so generation values are never reused within the process.
quint64 nextGeneration = 0;

// Safe to call repeatedly: the descriptor is closed once and left at -1.
void closeWatch(StoreIndex &index)
{
    if (index.watch >= 0)
        ::close(index.watch);
    index.watch = -1;
}

// True when the watch saw something since the last call (or is gone).
bool folderChanged(StoreIndex &index)
{
    // Without a watch every call reports a change, which forces a fresh listing at each look-up.
    if (index.watch < 0)
        return true;
    bool changed = false;
    // The events themselves are not decoded; any bytes read count as a change. The loop reads
    // until the non-blocking descriptor reports EAGAIN, retries on EINTR, and treats any other
    // read error as a change.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(index.watch, buffer, sizeof buffer);
        if (got > 0) {
            changed = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            changed = true;
        break;
    }
    return changed;
}

void rebuild(const QString &folder, StoreIndex &index)
{
    closeWatch(index);
    // The watch goes first, so a change made while the folder is listed is
    // seen at the next look-up.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd >= 0) {
        const uint32_t events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM
                                | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF
                                | IN_UNMOUNT;
        // Watching a folder that does not exist fails, so the watch stays at -1 and the next
        // look-up rebuilds again.
        if (::inotify_add_watch(fd, QFile::encodeName(folder).constData(), events) >= 0)
            index.watch = fd;
        else
            ::close(fd);
    }
    // A new generation, together with the cleared answers, keeps anything learned from the
    // previous listing out of this one.
    index.generation = ++nextGeneration;
    index.exists = QFileInfo(folder).isDir();
    index.files = index.exists ? storeFiles(folder) : QStringList();
    index.opened.clear();
}

StoreSnapshot snapshot(const QString &folder)
{
    std::lock_guard lock(indexMutex);
    // On first use this inserts a default index with watch -1, so folderChanged reports a change
    // and the folder is listed and watched.
    StoreIndex &index = storeIndexes[folder];
    if (folderChanged(index))
        rebuild(folder, index);
    return {index.exists, index.files, index.opened, index.generation, index.watch >= 0};
}

void remember(const QString &folder, quint64 generation, const QString &path,
              const std::shared_ptr<const Credential> &credential)
{
    std::lock_guard lock(indexMutex);
    auto it = storeIndexes.find(folder);
    // An answer is dropped when the folder was rebuilt while the file was being opened, or when
    // there is no watch to invalidate it.
    if (it != storeIndexes.end() && it->generation == generation && it->watch >= 0)
        it->opened.insert(path, credential);
}

// Closes every watch before dropping the indexes, so no inotify descriptor is left open.
void forgetIndexes()
{
    std::lock_guard lock(indexMutex);
    for (StoreIndex &index : storeIndexes)
        closeWatch(index);
    storeIndexes.clear();
}

// What the file gives: the answer kept for it while its folder is unchanged,
// otherwise what opening it gives now.
std::shared_ptr<const Credential> credentialOf(const QString &folder, const StoreSnapshot &store,
                                               const QString &path, bool *refused = nullptr)
{
    // Kept answers are trusted only under a watch; without one every file is opened again, and
    // open() may still answer from the run memory.
    if (store.watched) {
        const auto known = store.opened.constFind(path);
        if (known != store.opened.constEnd())
            return *known;
    }
    Opened opened = open(path);
    // A refused file is not kept here: open() remembers the refusal itself,
    // and find() must still tell a wrong password from a missing certificate.
    if (opened.settled && !opened.refused && store.watched)
        remember(folder, store.generation, path, opened.credential);
    if (refused)
        *refused = opened.refused;
    return opened.credential;
}

} // namespace

// Takes ownership of the certificate, the key and every issuer in chain. The DER encoding and its
// Base64 form are computed once here; a null certificate or a failed encoding leaves both empty.
Credential::Credential(X509 *certificate,
                       EVP_PKEY *privateKey,
                       CertificateInfo info,
                       QList<X509 *> chain)
    : m_certificate(certificate)
    , m_privateKey(privateKey)
    , m_info(std::move(info))
    , m_chain(std::move(chain))
{
    unsigned char *der = nullptr;
    const int length = m_certificate ? i2d_X509(m_certificate, &der) : 0;
    if (length > 0) {
        m_der = QByteArray(reinterpret_cast<const char *>(der), length);
        OPENSSL_free(der);
        m_base64 = m_der.toBase64();
    }
}

Credential::~Credential()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_privateKey);
    for (X509 *issuer : std::as_const(m_chain))
        X509_free(issuer);
}

CertificateStore::CertificateStore(QString folder)
    : m_folder(std::move(folder))
{}

CertificateStore CertificateStore::fromCode(int storeCode, const ComponentSettings &settings)
{
    return CertificateStore(storeFolder(storeCode, settings));
}

// Null results, from files that are not certificates or whose password was refused, are skipped.
// The stable sort keeps files with equal subject names in file-name order.
QList<CertificateInfo> CertificateStore::certificates() const
{
    initialiseLibraries();
    QList<CertificateInfo> list;
    const StoreSnapshot store = snapshot(m_folder);
    for (const QString &path : store.files) {
        try {
            if (auto credential = credentialOf(m_folder, store, path))
                list << credential->info();
        } catch (const ComponentError &) {
            // A damaged file must not hide the usable ones.
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
        return a.subjectName.localeAwareCompare(b.subjectName) < 0;
    });
    return list;
}

std::shared_ptr<const Credential> CertificateStore::find(const QString &serial) const
{
    initialiseLibraries();
    // Both sides are normalised, so a typed "00:0a:1b" matches a stored "A1B"; the first matching
    // file in name order is returned.
    const QString wanted = normaliseSerial(serial);
    if (wanted.isEmpty())
        throw ComponentError(QStringLiteral("Número de série do certificado não informado"),
                             FailureCause::Certificate);
    const StoreSnapshot store = snapshot(m_folder);
    if (!store.exists) {
        throw ComponentError(
            QStringLiteral("Repositório de certificados não encontrado: %1").arg(m_folder),
            FailureCause::Certificate);
    }
    // Only the first error is kept, for the not-found message; the names of files with refused
    // passwords are collected, and they take precedence over not found.
    std::optional<ComponentError> firstError;
    QStringList semSenha;
    for (const QString &path : store.files) {
        try {
            bool recusada = false;
            auto credential = credentialOf(m_folder, store, path, &recusada);
            if (credential && credential->info().serial == wanted)
                return credential;
            if (recusada)
                semSenha << QFileInfo(path).fileName();
        } catch (const ComponentError &e) {
            if (!firstError)
                firstError = e;
        }
    }
    // The certificate may well be in a file whose password was wrong: saying
    // "not found" would send the user looking for the wrong fault.
    if (!semSenha.isEmpty()) {
        throw ComponentError(
            QStringLiteral("Não foi possível abrir o certificado digital de número de série %1: "
                           "a senha de %2 está incorreta ou não foi informada")
                .arg(wanted, semSenha.join(QStringLiteral(", "))),
            FailureCause::Certificate);
    }
    QString message = QStringLiteral("Certificado digital de número de série %1 não encontrado "
                                     "no repositório %2")
                          .arg(wanted, m_folder);
    if (firstError)
        message += QStringLiteral(" (%1)").arg(firstError->message());
    throw ComponentError(message, FailureCause::Certificate);
}

// Spaces and colons are dropped, letters uppercased and leading zeros removed except the last
// character: "00:0a" gives "A", "000" gives "0", and empty input stays empty.
QString normaliseSerial(const QString &serial)
{
    QString hex;
    for (QChar c : serial) {
        if (c.isSpace() || c == QLatin1Char(':'))
            continue;
        hex += c.toUpper();
    }
    int zeros = 0;
    while (zeros < hex.size() - 1 && hex.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return hex.mid(zeros);
}

// The folder indexes and their watches go first, then the run memory; afterwards every file is
// reopened and every password asked again.
void forgetCertificatePasswords()
{
    forgetIndexes();
    RunMemory &run = memory();
    std::lock_guard lock(run.mutex);
    run.passwords.clear();
    run.files.clear();
    run.declined.clear();
}

} // namespace platform::fiscalcom
