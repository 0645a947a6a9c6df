// The OpenSSL functions the program calls, which OpenSslOnDemand.cpp defines as stubs that load
// OpenSSL at the first call (all of them have the symbol version ORV_OPENSSL_SYMBOL_VERSION).
// OPENSSL_thread_stop and OPENSSL_atexit are not in the list: they never load OpenSSL.
// A function the libraries start to call must be added here; the build of the program says so.
#pragma once

// clang-format off
#define ORV_OPENSSL_FUNCTIONS(X) \
    X(ASN1_INTEGER_to_BN) \
    X(ASN1_TIME_to_tm) \
    X(BN_bn2hex) \
    X(BN_free) \
    X(CRYPTO_free) \
    X(CRYPTO_memcmp) \
    X(ERR_clear_error) \
    X(ERR_error_string_n) \
    X(ERR_get_error) \
    X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_new) \
    X(EVP_CIPHER_CTX_set_padding) \
    X(EVP_DigestFinal_ex) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_EncryptInit_ex) \
    X(EVP_EncryptUpdate) \
    X(EVP_MAC_CTX_free) \
    X(EVP_MAC_CTX_new) \
    X(EVP_MAC_fetch) \
    X(EVP_MAC_final) \
    X(EVP_MAC_init) \
    X(EVP_MAC_update) \
    X(EVP_MD_CTX_free) \
    X(EVP_MD_CTX_new) \
    X(EVP_aes_128_ecb) \
    X(EVP_aes_192_ecb) \
    X(EVP_aes_256_ecb) \
    X(EVP_md5) \
    X(EVP_sha1) \
    X(EVP_sha256) \
    X(OPENSSL_cleanse) \
    X(OSSL_PARAM_construct_end) \
    X(OSSL_PARAM_construct_utf8_string) \
    X(RAND_bytes) \
    X(SHA1) \
    X(SHA1_Final) \
    X(SHA1_Init) \
    X(SHA1_Transform) \
    X(SHA1_Update) \
    X(SSL_CIPHER_get_name) \
    X(SSL_CTX_check_private_key) \
    X(SSL_CTX_ctrl) \
    X(SSL_CTX_free) \
    X(SSL_CTX_load_verify_locations) \
    X(SSL_CTX_new) \
    X(SSL_CTX_set_default_passwd_cb) \
    X(SSL_CTX_set_default_passwd_cb_userdata) \
    X(SSL_CTX_set_default_verify_paths) \
    X(SSL_CTX_set_options) \
    X(SSL_CTX_set_verify) \
    X(SSL_CTX_use_PrivateKey_file) \
    X(SSL_CTX_use_certificate_chain_file) \
    X(SSL_connect) \
    X(SSL_ctrl) \
    X(SSL_free) \
    X(SSL_get1_peer_certificate) \
    X(SSL_get_current_cipher) \
    X(SSL_get_error) \
    X(SSL_get_session) \
    X(SSL_get_verify_result) \
    X(SSL_get_version) \
    X(SSL_new) \
    X(SSL_peek) \
    X(SSL_read) \
    X(SSL_session_reused) \
    X(SSL_set_fd) \
    X(SSL_set_session) \
    X(SSL_shutdown) \
    X(SSL_write) \
    X(TLS_client_method) \
    X(X509_NAME_oneline) \
    X(X509_check_host) \
    X(X509_check_ip_asc) \
    X(X509_digest) \
    X(X509_free) \
    X(X509_get0_notAfter) \
    X(X509_get_issuer_name) \
    X(X509_get_serialNumber) \
    X(X509_get_subject_name) \
    X(X509_get_version) \
    X(X509_verify_cert_error_string) \
    /* end */
// clang-format on
