/*
 * Turns the records into wide XML and back with Boost archives. Each serialize template serves
 * both directions, since the & operator writes to an output archive and reads from an input one.
 * The public functions go through Write or Read, which wrap the record in the root item, and
 * nested records are reached through their own templates. The item names and their order are the
 * format, so writer and reader must agree on both.
 */
#include "CreatorRecords.h"

#include <boost/archive/xml_wiarchive.hpp>
#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <sstream>

namespace boost::serialization {

// These templates live in Boost's namespace so that the archives find them for records that have
// no serialize member.
template <class Archive>
void serialize(Archive& ar, Creator::CreatorSettings& s, const unsigned int /*version*/)
{
    ar& boost::serialization::make_nvp("ChooseFile", s.ChooseFile);
    ar& boost::serialization::make_nvp("ShowResultingPDF", s.ShowResultingPDF);
    ar& boost::serialization::make_nvp("SendMailAfterConvert", s.SendMailAfterConvert);
    ar& boost::serialization::make_nvp("OutputFile", s.OutputFile);
    ar& boost::serialization::make_nvp("ShowBaloon", s.ShowBaloon);
    ar& boost::serialization::make_nvp("Office", s.Office);
    ar& boost::serialization::make_nvp("DisableSetDefaultPrinter", s.DisableSetDefaultPrinter);
    ar& boost::serialization::make_nvp("Attachments", s.Attachments);
}

template <class Archive>
void serialize(Archive& ar, Creator::SessionIdContext& s, const unsigned int /*version*/)
{
    ar& boost::serialization::make_nvp("SessionId", s.SessionId);
}

template <class Archive>
void serialize(Archive& ar, Creator::CreatorContext& s, const unsigned int /*version*/)
{
    // Nested records go through the templates above and become nested elements.
    ar& boost::serialization::make_nvp("CreatorSetts", s.CreatorSetts);
    ar& boost::serialization::make_nvp("SessionIdContext", s.SessionIdContext);
    ar& boost::serialization::make_nvp("CreatorId", s.CreatorId);
    ar& boost::serialization::make_nvp("NeedResponse", s.NeedResponse);
    ar& boost::serialization::make_nvp("PsFile", s.PsFile);
}

template <class Archive>
void serialize(Archive& ar, Creator::ClientSettings& s, const unsigned int /*version*/)
{
    ar& boost::serialization::make_nvp("OpenAfterConverting", s.OpenAfterConverting);
    ar& boost::serialization::make_nvp("ChooseFileName", s.ChooseFileName);
    ar& boost::serialization::make_nvp("ShowToolbarButtons", s.ShowToolbarButtons);
    // Spelled SessionID here but SessionId in SessionIdContext; XML names are case sensitive, so
    // the two are not interchangeable.
    ar& boost::serialization::make_nvp("SessionID", s.SessionID);
    ar& boost::serialization::make_nvp("ApplicationName", s.ApplicationName);
}

} // namespace boost::serialization

namespace Creator {
namespace {

template <class Record>
std::wstring Write(const Record& record)
{
    std::wostringstream stream;
    {
        // The archive writes its closing tag in its destructor, so the block must end before the
        // text is taken; otherwise the XML would be cut short.
        boost::archive::xml_woarchive archive(stream);
        archive << boost::serialization::make_nvp("val", record);
    }
    return stream.str();
}

template <class Record>
Record Read(const std::wstring& xml)
{
    std::wistringstream stream(xml);
    // The constructor already reads the archive header, so an empty text throws here. A later
    // error throws as well, and no half-filled record is returned.
    boost::archive::xml_wiarchive archive(stream);
    Record record;
    archive >> boost::serialization::make_nvp("val", record);
    return record;
}

} // namespace

std::wstring ToXml(const CreatorSettings& record)
{
    return Write(record);
}
std::wstring ToXml(const CreatorContext& record)
{
    return Write(record);
}
std::wstring ToXml(const ClientSettings& record)
{
    return Write(record);
}
CreatorContext CreatorContextFromXml(const std::wstring& xml)
{
    return Read<CreatorContext>(xml);
}
ClientSettings ClientSettingsFromXml(const std::wstring& xml)
{
    return Read<ClientSettings>(xml);
}

} // namespace Creator
