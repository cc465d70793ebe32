// The game's identifiers in outside services (store page, share link, ads ids, player name):
// defaults here, one place for a build or a config to change them. None of them is a secret.
#pragma once
#include <string>

namespace Assets::Scripts {

struct GameSettings {
  static constexpr const char* DefaultAppId = "games.corefall.hexdrop";
  static constexpr const char* DefaultStorePagePrefix = "market://details?id=";
  static constexpr const char* DefaultShareLink = "https://play.google.com/store/apps/details?id=games.corefall.hexdrop";
  static constexpr const char* DefaultIosAdsGameId = "corefall-ios-0001";
  static constexpr const char* DefaultAndroidAdsGameId = "corefall-android-0001";

  std::string appId = DefaultAppId;
  // The store page is this prefix followed by the application's identifier.
  std::string storePagePrefix = DefaultStorePagePrefix;
  std::string shareLink = DefaultShareLink;
  std::string iosAdsGameId = DefaultIosAdsGameId;
  std::string androidAdsGameId = DefaultAndroidAdsGameId;
  // The name the local player signs in under; empty: the system user's name.
  std::string playerName;
  // The score server ("http://host:port"); empty: the boards stay on this device. The environment
  // variable COREFALL_SERVER overrides it.
  std::string serverUrl;

  std::string StorePageUrl() const { return storePagePrefix + appId; }

  // The settings of this process (defaults until changed).
  static GameSettings& Current();
};

}  // namespace Assets::Scripts
