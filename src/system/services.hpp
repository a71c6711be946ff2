#pragma once

#include <string>
#include <string_view>

/// Every outside service that the desk calls, by origin.
namespace reva::services {

struct Service {
  std::string_view name;
  std::string_view default_origin;

  /// The default, unless `VELLACORD_<NAME>_ORIGIN` holds a loopback address. No other address is
  /// taken, so a stray variable cannot send a key elsewhere.
  std::string origin() const;
};

inline constexpr Service anthropic{"ANTHROPIC", "https://api.anthropic.com"};
inline constexpr Service openai{"OPENAI", "https://api.openai.com"};
inline constexpr Service google{"GOOGLE", "https://generativelanguage.googleapis.com"};
inline constexpr Service openrouter{"OPENROUTER", "https://openrouter.ai"};
inline constexpr Service groq{"GROQ", "https://api.groq.com"};
inline constexpr Service mistral{"MISTRAL", "https://api.mistral.ai"};
inline constexpr Service deepseek{"DEEPSEEK", "https://api.deepseek.com"};

inline constexpr Service brave{"BRAVE", "https://api.search.brave.com"};
inline constexpr Service tavily{"TAVILY", "https://api.tavily.com"};
inline constexpr Service mdn{"MDN", "https://developer.mozilla.org"};
inline constexpr Service github{"GITHUB", "https://github.com"};
/// The raw files of the same repositories.
inline constexpr Service github_files{"GITHUB_FILES", "https://raw.githubusercontent.com"};
/// Where the Piper voices are published.
inline constexpr Service voice_hub{"VOICE_HUB", "https://huggingface.co"};

}  // namespace reva::services
