#include "FeatureFileFilter.h"

#include <utility>

namespace {

bool Holds(const std::string& line, const char* text)
{
    return line.find(text) != std::string::npos;
}

// The feature name of a value line, cut as the feature bag reader cuts it: up to the tab,
// else up to the first blank.
std::string FeatureName(const std::string& line)
{
    size_t end = line.find('\t');
    if (end == std::string::npos)
        end = line.find(' ');
    std::string name = line.substr(0, end);
    if (!name.empty() && name.back() == '\r')
        name.pop_back();
    return name;
}

}  // namespace

FeatureFileFilter::FeatureFileFilter(const char* model, const char* serial, bool bEnableDPC,
                                     std::function<FeatureFileName(const std::string& name)> classify)
    : m_model(model), m_serial(serial), m_enableDPC(bEnableDPC), m_classify(std::move(classify))
{
}

void FeatureFileFilter::Note(std::vector<std::string>& names, std::set<std::string>& seen, const std::string& name)
{
    if (seen.insert(name).second)
        names.push_back(name);
}

void FeatureFileFilter::Add(const std::string& line)
{
    const int number = ++m_number;
    // The header lines sit in the first four lines. A line that could not be written (a
    // model name too long, say) moves the others up, so each header line is known by its
    // key rather than by its position.
    if (number <= 4) {
        if (Holds(line, "OrvuCamSDK")) {
            ++m_matches;
            return;
        }
        if (Holds(line, "ModelName")) {
            if (m_model != nullptr && Holds(line, m_model))
                ++m_matches;
            return;
        }
        if (Holds(line, "DeviceVersion")) {
            ++m_matches;
            return;
        }
        if (Holds(line, "SerialNumber")) {
            if (m_serial != nullptr && Holds(line, m_serial))
                ++m_matches;
            return;
        }
    }
    if (Holds(line, "DPC") && !(m_matches == 4 && m_enableDPC))
        return;
    // Comments and blank lines set nothing; the first line kept is the bag's to judge.
    const bool valueLine = !m_text.empty() && !line.empty() && line[0] != '#' && line != "\r";
    if (valueLine) {
        const std::string name = FeatureName(line);
        if (name == kFeatureFileLockName) {
            m_skips.lock = true;
            return;
        }
        switch (m_classify(name)) {
        case FeatureFileName::Stored:
            break;
        case FeatureFileName::Command:
            Note(m_skips.commands, m_noted, name);
            return;
        case FeatureFileName::NotStored:
            Note(m_skips.notStored, m_noted, name);
            return;
        case FeatureFileName::Unknown:
            if (++m_skips.unknownLines <= FeatureFileSkips::kMaxUnknownNames)
                Note(m_skips.unknown, m_noted, name);
            return;
        }
    }
    m_text += line;
    m_text += '\n';
}
