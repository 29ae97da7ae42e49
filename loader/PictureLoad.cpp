// Orvo::Loader::PictureLoad: the first steps of a load, and the loads without
// an image (see PictureLoad.h).
#include "loader/PictureLoad.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "error/Exception.h"
#include "error/Handlers.h"
#include "loader/LoadTexts.h"

namespace Orvo::Loader {

void PictureLoad::Fail(const LoadOutcome& outcome) {
    throw Error::Exception(outcome.Text(), std::u16string(LoadTexts::CaptionLoad));
}

DecodedPicture PictureLoad::Decode(const std::string& path, LoadEnding& ending) {
    if (path.empty()) {
        // Set before Fail, which throws: the caller then gets no return value and can learn the
        // ending only through this reference.
        ending = LoadEnding::NoFileName;
        Fail(LoadOutcome(ending));
    }
    std::error_code ignored;
    // With an error code, exists() answers false instead of throwing when the path cannot be
    // examined, so that case ends as NotFound too.
    if (!std::filesystem::exists(std::filesystem::path(path), ignored)) {
        ending = LoadEnding::NotFound;
        Fail(LoadOutcome(ending));
    }
    DecodedPicture picture = DecoderClient::Decode(path);
    ending = picture.outcome.ending;
    return picture;
}

DecodedPicture PictureLoad::LoadMapped(const std::string& path) {
    std::optional<DecodedPicture> loaded;
    Error::RunHandledAction(LoadTexts::CaptionLoad, [&] {
        LoadEnding ending = LoadEnding::NotLoaded;
        DecodedPicture picture = Decode(path, ending);
        if (!picture.outcome.IsLoaded()) {
            Fail(picture.outcome);
        }
        // Reached only by a loaded picture: both Decode and Fail leave the action by throwing, and
        // `loaded` then stays empty.
        loaded.emplace(std::move(picture));
    });
    return loaded ? std::move(*loaded) : DecodedPicture();
}

LoadOutcome PictureLoad::LoadRows(const std::string& path,
                                  const DecoderClient::RowReceiver& receiver) {
    // Called outside RunHandledAction so that what the receiver throws reaches the caller. Only
    // the Fail below is wrapped, for its box.
    const LoadOutcome outcome = DecoderClient::DecodeRows(path, receiver);
    if (!outcome.IsLoaded() && outcome.ending != LoadEnding::NotStreamed) {
        Error::RunHandledAction(LoadTexts::CaptionLoad, [&] { Fail(outcome); });
    }
    return outcome;
}

}  // namespace Orvo::Loader
