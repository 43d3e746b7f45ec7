/*
 * Loads a description text into a pugixml document and finds its RegisterDescription root, so that
 * node maps can be built from it. The constructor skips any text before the XML, stops at an
 * embedded zero byte, parses with pcdata trimmed, and records the root and its ModelName
 * attribute. Any failure throws.
 */
#include "NodeMapData.h"

#include <cstring>

#include "GenApi/GCException.h"

namespace GenApi {

// Returns the text after the first colon, so "gen:Integer" gives "Integer"; a name without a colon
// comes back whole.
const char* LocalName(const char* qualified)
{
    const char* colon = std::strchr(qualified, ':');
    return colon ? colon + 1 : qualified;
}

NodeMapData::NodeMapData(const char* text, size_t length)
{
    if (!text || length == 0) throw RUNTIME_EXCEPTION("Description text is empty");
    // Some devices put other text before the XML declaration: start at the declaration, or
    // at the first '<' when there is none.
    size_t start = 0;
    const char* decl = nullptr;
    // The condition i + 5 <= length keeps memcmp inside the buffer.
    for (size_t i = 0; i + 5 <= length && !decl; ++i)
        if (text[i] == '<' && std::memcmp(text + i, "<?xml", 5) == 0) decl = text + i;
    if (decl) start = static_cast<size_t>(decl - text);
    else
        while (start < length && text[start] != '<') ++start;
    // A terminating zero inside the buffer ends the text.
    size_t end = start;
    while (end < length && text[end] != '\0') ++end;
    if (end <= start) throw RUNTIME_EXCEPTION("Description text holds no XML");

    pugi::xml_parse_result r =
        m_doc.load_buffer(text + start, end - start, pugi::parse_default | pugi::parse_trim_pcdata);
    // The reported offset is shifted by start, so it counts from the caller's buffer and not from
    // the trimmed text.
    if (!r)
        throw RUNTIME_EXCEPTION("Description text is not well-formed XML: %s at offset %lld", r.description(),
                                static_cast<long long>(r.offset + static_cast<ptrdiff_t>(start)));
    for (pugi::xml_node n = m_doc.first_child(); n; n = n.next_sibling()) {
        // Non-element children are skipped, and a namespace prefix on the root is accepted.
        if (n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), "RegisterDescription") == 0) {
            m_root = n;
            break;
        }
    }
    if (!m_root) throw RUNTIME_EXCEPTION("Description text has no RegisterDescription element");
    // An absent ModelName gives an empty string.
    m_modelName = m_root.attribute("ModelName").as_string();
}

} // namespace GenApi
