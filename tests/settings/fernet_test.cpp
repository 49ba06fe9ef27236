// The Fernet codec and its base64: known tokens, round trips, and every
// kind of key and token that must be refused.
#include "settings/fernet.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <gtest/gtest.h>

#include "settings/base64url.h"

namespace {

// The 44 characters decode to 32 bytes; the helpers below sign with the first 16 and encrypt with
// the last 16.
const std::string kKey = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

// The bytes 0 to 15, fixed so that a token can be rebuilt exactly.
Iv counting_iv() {
  Iv iv;
  for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<unsigned char>(i);
  return iv;
}

std::string raw_key() { return *base64url_decode(kKey); }

// A token text for arbitrary fields, signed correctly under kKey, so that
// each later check of the decoder is reached on its own.
std::string signed_token(const std::string& fields) {
  const std::string key = raw_key().substr(0, 16);
  unsigned char mac[32];
  unsigned int size = 0;
  // The MAC covers all the fields from the version byte on, and its 32 bytes follow them before
  // the whole is encoded.
  HMAC(EVP_sha256(), key.data(), 16, reinterpret_cast<const unsigned char*>(fields.data()),
       fields.size(), mac, &size);
  return base64url_encode(fields + std::string(reinterpret_cast<char*>(mac), size));
}

// AES-128-CBC under kKey's encryption key without padding.
std::string raw_cbc(const std::string& blocks, const Iv& iv) {
  const std::string key = raw_key().substr(16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(blocks.size(), '\0');
  int n = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()), iv.data());
  // This has to come after the init call. With padding off, EncryptUpdate puts out all whole
  // blocks at once, so no final call is needed and the output is as long as the input, which must
  // be a multiple of 16 bytes. The caller can thus choose the padding bytes itself.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(blocks.data()),
                    static_cast<int>(blocks.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

// Gives 25 bytes: the version, 8 zero bytes of timestamp and the 16 of the IV. The blocks appended
// to it must be encrypted with the same counting_iv, or they would not decrypt as intended.
std::string header(unsigned char version) {
  const Iv iv = counting_iv();
  return std::string(1, static_cast<char>(version)) + std::string(8, '\0') +
         std::string(reinterpret_cast<const char*>(iv.data()), iv.size());
}

}  // namespace

TEST(Base64Url, EncodesWithUrlAlphabetAndPadding) {
  // The bytes fb ff split into the values 62, 63 and 60, which are "-", "_" and "8", so this row
  // reaches both characters that differ from the standard alphabet.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"A", "QQ=="},        {"AB", "QUI="},
      {"ABC", "QUJD"}, {"\xfb\xff", "-_8="}, {"\xfb\xef\xbe", "----"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64url_encode(bytes), text);
    EXPECT_EQ(base64url_decode(text), bytes) << text;
  }
}

TEST(Base64Url, RefusesAllButCanonicalText) {
  // In "QUJ=" the J stands for 001001, whose last two bits are left over and must be zero; the
  // canonical text is "QUI=". The last literal is split because D is a hex digit and would
  // otherwise extend the escape before it.
  const char* cases[] = {
      "QUI",       // padding missing
      "QUJD\n",    // line break
      " QUJD",     // space
      "QU=D",      // padding inside
      "QUJ=",      // stray low bits
      "QQ=",       // cut padding
      "====",      // padding only
      "+/8=",      // standard alphabet
      "QUJD====",  // padding after a full group
      "QU\x80"
      "D",  // not ASCII
  };
  for (const char* text : cases) EXPECT_FALSE(base64url_decode(text).has_value()) << text;
}

TEST(Fernet, RebuildsTheKnownToken) {
  const Fernet fernet(kKey);
  const std::string token =
      "gAAAAAAdwJ6wAAECAwQFBgcICQoLDA0ODy021cpGVWKZ_eEwCGM4BLLF_5CV9dOPmrhuVUPgJobwOz7JcbmrR64jVmpU4"
      "IwqDA==";
  EXPECT_EQ(fernet.encrypt_at("hello", 499162800, counting_iv()), token);
  EXPECT_EQ(fernet.decrypt(token), "hello");
}

TEST(Fernet, RoundTripsWithTokenLengthByPasswordSize) {
  const Fernet fernet(Fernet::generate_key());
  // A token holds 57 fixed bytes (1 version, 8 timestamp, 16 IV, 32 MAC) and the padded
  // ciphertext. Padding adds at least one byte, so 15 bytes fill one block but 16 need two: 57 +
  // 16 = 73 bytes give 100 characters, 57 + 32 = 89 give 120, and 57 + 48 = 105 give 140.
  const std::pair<std::string, size_t> cases[] = {
      {"", 100},
      {std::string(15, 'p'), 100},
      {std::string(16, 'p'), 120},
      {std::string(31, 'p'), 120},
      {std::string(32, 'p'), 140},
      {"p\u00e0ssw\u00f6rd\u20ac\U0001F511", 120},  // 19 bytes of UTF-8
  };
  for (const auto& [password, length] : cases) {
    const std::string token = fernet.encrypt(password);
    EXPECT_EQ(token.size(), length) << password.size();
    EXPECT_EQ(fernet.decrypt(token), password);
  }
}

TEST(Fernet, FreshIvAndKeyEachTime) {
  const Fernet fernet(kKey);
  const std::string first = fernet.encrypt("segreto");
  const std::string second = fernet.encrypt("segreto");
  // The timestamp may well be the same for both tokens, so the difference has to come from the IV.
  EXPECT_NE(first, second);
  EXPECT_EQ(fernet.decrypt(first), fernet.decrypt(second));
  const std::string key = Fernet::generate_key();
  EXPECT_EQ(key.size(), 44u);
  EXPECT_EQ(key.back(), '=');
  EXPECT_NE(key, Fernet::generate_key());
}

TEST(Fernet, AcceptsTokensOfAnyAge) {
  const Fernet fernet(kKey);
  // Zero, a far future time and the largest value all decrypt, so the timestamp is neither an
  // expiry nor checked against the clock.
  for (const std::uint64_t timestamp :
       {std::uint64_t{0}, std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    EXPECT_EQ(fernet.decrypt(fernet.encrypt_at("vecchio", timestamp, counting_iv())), "vecchio");
  }
}

TEST(Fernet, RefusesKeysThatAreNot32Bytes) {
  // Some rows are valid base64 of the wrong size: 44 letters without padding decode to 33 bytes,
  // and "QUJD" to 3.
  const std::string cases[] = {
      "",
      kKey.substr(0, 43),
      kKey + "\n",
      kKey + "=",
      std::string(44, 'A'),                            // 33 bytes
      "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e!",   // not base64
      "cw/0x689RpI+jtRR7oE8h/eQsKImvJapLeSbXpwF4e4=",  // standard alphabet
      "QUJD",
  };
  for (const std::string& key : cases) EXPECT_THROW(Fernet{key}, InvalidKey) << key;
}

TEST(Fernet, RefusesEveryAlteredCharacter) {
  const Fernet fernet(kKey);
  const std::string token = fernet.encrypt("segreto");
  for (size_t i = 0; i < token.size(); ++i) {
    std::string altered = token;
    // The replacement must differ from the character it replaces, or the token would stay valid.
    // The loop also reaches the padding at the end, where the base64 check has to refuse what
    // never gets as far as the signature.
    altered[i] = token[i] == 'A' ? 'B' : 'A';
    EXPECT_THROW(fernet.decrypt(altered), InvalidToken) << i;
  }
}

TEST(Fernet, RefusesMalformedTokens) {
  const Fernet fernet(kKey);
  const std::string good = fernet.encrypt_at("hello", 499162800, counting_iv());
  const std::string block(16, 'x');
  // The signed rows carry a valid MAC, so each fails at a later check. The version row holds a
  // full block of 0x10, which is correct padding, leaving the version as its sole defect. The
  // value 'x' is 120, more than a block can hold, and 0 is no padding length either. The 56 bytes
  // fall one short of the fixed 57.
  const std::string cases[] = {
      "",
      "gAAAAAA",
      good.substr(0, good.size() - 4),                                               // cut short
      good + "\n",                                                                   // line break
      good.substr(0, 40) + "!" + good.substr(41),                                    // not base64
      Fernet(Fernet::generate_key()).encrypt("hello"),                               // another key
      base64url_encode(std::string(56, '\x80')),                                     // too short
      signed_token(header(0x81) + raw_cbc(std::string(16, '\x10'), counting_iv())),  // version
      signed_token(header(0x80)),                                        // no ciphertext
      signed_token(header(0x80) + raw_cbc(block, counting_iv()) + "x"),  // not whole blocks
      signed_token(header(0x80) + raw_cbc(block, counting_iv())),        // padding 'x'
      signed_token(header(0x80) + raw_cbc(std::string(15, 'x') + '\0', counting_iv())),
  };
  for (const std::string& token : cases) EXPECT_THROW(fernet.decrypt(token), InvalidToken) << token;
  // The signing helper itself makes tokens that verify.
  EXPECT_EQ(fernet.decrypt(
                signed_token(header(0x80) + raw_cbc(std::string(15, 'x') + '\x01', counting_iv()))),
            std::string(15, 'x'));
}
