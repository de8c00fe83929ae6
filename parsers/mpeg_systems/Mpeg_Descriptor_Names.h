// Names of the codes met in descriptors and service-information tables: DVB programme
// genres and service types (ETSI EN 300 468), MPEG-4 audio profiles and levels
// (ISO/IEC 14496-3), registration format identifiers with the stream kind they imply,
// DVB network identifiers and conditional-access system identifiers (the allocations
// of the DVB registry). Constant tables searched by value: the answers are constant
// UTF-8 texts, and nothing is allocated.
#pragma once

#include <cstdint>

#include "framework/Stream_Tables.h"

namespace QuorvintaLib {

// Genres by content_nibble_level_1 (1 to 11), each taking content_nibble_level_2:
// "user defined" for 15, "reserved for future use" for the values it does not name.
const char* DvbContent_MovieName(std::uint8_t level_2);
const char* DvbContent_NewsName(std::uint8_t level_2);
const char* DvbContent_ShowName(std::uint8_t level_2);
const char* DvbContent_SportsName(std::uint8_t level_2);
const char* DvbContent_ChildrenName(std::uint8_t level_2);
const char* DvbContent_MusicName(std::uint8_t level_2);
const char* DvbContent_ArtsName(std::uint8_t level_2);
const char* DvbContent_SocialName(std::uint8_t level_2);
const char* DvbContent_EducationName(std::uint8_t level_2);
const char* DvbContent_LeisureName(std::uint8_t level_2);
const char* DvbContent_SpecialName(std::uint8_t level_2);

const char* DvbService_TypeName(std::uint8_t service_type);
// The empty text for values no profile group holds.
const char* Mpeg4Audio_ProfileLevelName(std::uint8_t profile_and_level);
// By format_identifier, first letter in the top byte; the empty text when unknown.
const char* Registration_FormatName(std::uint32_t format_identifier);
// Audio or Video for the identifiers that name a stream format, Stream_None otherwise.
StreamCategory Registration_StreamKind(std::uint32_t format_identifier);
// The empty text for identifiers not listed.
const char* DvbNetwork_Name(std::uint16_t network_id);
// "Encrypted" for identifiers not listed.
const char* CaSystem_Name(std::uint16_t ca_system_id);

} // namespace QuorvintaLib
