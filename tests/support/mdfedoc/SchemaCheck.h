#pragma once

// Validation against the official schema package with libxml2 (never
// fetching anything), and a syntactically valid stand-in signature for the
// checks that run before the signing code is involved.

#include <QByteArray>
#include <QString>

namespace mdfedoc {

// The schema folder of the source tree ($MDFE_SOURCE_DIR/schemas).
QString schemaFolder();

// True when xml is valid against the schema file (a name inside the schema
// folder); false with libxml2's messages in `errors` otherwise.
bool validateAgainstSchema(const QByteArray &xml, const QString &schemaFile, QString *errors);

// The document with a dummy ds:Signature appended as the last child of its
// root element.
QByteArray withDummySignature(const QByteArray &xml);

// Compares a document with a golden file kept beside the tests (a path
// relative to $MDFE_SOURCE_DIR); with MDFE_UPDATE_GOLDEN set it rewrites the
// file instead.
void expectGolden(const QString &relativePath, const QByteArray &actual);

} // namespace mdfedoc
