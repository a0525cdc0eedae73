#pragma once

// Text of a parsed tree written by one walk over its nodes, for the two
// forms the component needs of every document it signs: the canonical form
// of the signed element and the serialised document. Each gives, byte for
// byte, what libxml2 gives (xmlC14NExecute, xmlSaveTree), without libxml2's
// per-node costs (output buffers, encoders, and for C14N a walk to the root
// and a namespace search for every element). A tree holding a node these
// writers leave to libxml2 (CDATA, processing instructions, entity
// references, attributes in a namespace, unusual namespace declarations) is
// refused: the caller then asks libxml2.

#include <libxml/tree.h>

#include <string>

namespace platform::fiscalcom::xml {

// Appends the inclusive C14N 1.0 form, comments left out, of the document
// subset made of element and everything below it (its inherited namespaces
// declared on it). False, with out left as it was, when the subtree holds a
// node left to libxml2 or an ancestor carries an attribute in a namespace.
bool appendCanonical(const xmlNode *element, std::string &out);

// Appends the element and its subtree as xmlSaveTree writes it into a
// "UTF-8" save context with XML_SAVE_NO_DECL | XML_SAVE_AS_XML. False, with
// out left as it was, when the subtree holds a node left to libxml2.
bool appendSerialised(const xmlNode *element, std::string &out);

} // namespace platform::fiscalcom::xml
