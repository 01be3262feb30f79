// The request for a release's front cover at the Cover Art Archive. Portable.
#pragma once

#include <string>
#include <string_view>

#include "metadata/musicbrainz/musicbrainz_request.h"

// "<base path>/release/<id>/front-500", the 500-pixel front cover; empty for
// a release id that is not one.
std::string FrontCoverRequestPath(const TServiceAddress& address, std::string_view release_id);
