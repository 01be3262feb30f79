/*
 * Builds the path only for an id IsReleaseId accepts, so no other text reaches the request.
 */
#include "metadata/cover_art/cover_art_request.h"

#include "metadata/cover_art/cover_record.h"

std::string FrontCoverRequestPath(const TServiceAddress& address, std::string_view release_id) {
  if (!IsReleaseId(release_id)) return std::string();
  return address.BasePath + "/release/" + std::string(release_id) + "/front-500";
}
