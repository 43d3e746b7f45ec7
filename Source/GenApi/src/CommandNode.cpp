/*
 * Runs a command by writing its command value, a constant or another node's value, to the pValue
 * node or to a value held in the node itself. The command counts as done once the pValue node
 * reads back something else. Finish sets the command value to 1 when neither CommandValue nor
 * pCommandValue was given. ToString always throws, and FromString executes the command whatever
 * the text.
 */
#include "CommandNode.h"

#include <cstring>

#include "GenApi/GCException.h"
#include "NodeMap.h"
#include "NodeMapBuilder.h"

namespace GenApi {

bool CommandNode::ConfigureElement(NodeMapBuilder& b, pugi::xml_node e, const char* tag)
{
    if (!std::strcmp(tag, "pValue")) { m_pValue = b.Ref(e, *this); AddChild(m_pValue); return true; }
    if (!std::strcmp(tag, "Value")) { m_value = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "CommandValue")) { m_commandValue.set = true; m_commandValue.i = NodeMapBuilder::Int(e, *this); return true; }
    if (!std::strcmp(tag, "pCommandValue")) {
        m_commandValue.set = true;
        m_commandValue.node = b.Ref(e, *this);
        AddChild(m_commandValue.node);
        return true;
    }
    return false;
}

void CommandNode::Finish(NodeMapBuilder&)
{
    // Default command value of 1 when no CommandValue or pCommandValue element appeared.
    if (!m_commandValue.set) m_commandValue.set = true, m_commandValue.i = 1;
}

EAccessMode CommandNode::OwnAccessMode()
{
    return m_pValue ? m_pValue->GetAccessMode() : RW;
}

int64_t CommandNode::ReadInt()
{
    return m_pValue ? m_pValue->ReadInt() : m_value;
}

void CommandNode::WriteInt(int64_t v, bool verify)
{
    if (m_pValue) {
        m_pValue->WriteInt(v, verify);
    } else {
        m_value = v;
        m_map.NoteChanged(this);
    }
}

void CommandNode::Execute(bool Verify)
{
    NodeMap::Access a(m_map);
    if (Verify) CheckWritable();
    WriteInt(m_commandValue.Int(), Verify);
    CheckErrors();
}

bool CommandNode::IsDone(bool Verify)
{
    NodeMap::Access a(m_map, true);
    if (Verify && !IsImplemented(GetAccessMode())) ThrowNotReadable();
    // Without a pValue node there is nothing to poll, so the command counts as done right after
    // Execute.
    if (!m_pValue) return true;
    EAccessMode m = m_pValue->GetAccessMode();
    if (!IsReadable(m)) return true;  // nothing to read back: done once written
    // With command value 1, reading 1 means the command is still running, and reading 0 means it
    // is done.
    bool done = m_pValue->ReadInt() != m_commandValue.Int();
    return done;
}

gcstring CommandNode::ToString(bool, bool)
{
    throw ACCESS_EXCEPTION("Node '%s': a command has no value as text", m_name.c_str());
}

void CommandNode::FromString(const gcstring&, bool Verify)
{
    // The text is ignored; only Verify is passed on.
    Execute(Verify);
}

} // namespace GenApi
