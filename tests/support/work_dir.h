// Test helpers for code that works relative to the working directory: a private temporary
// folder per test, and a way to make file writes fail partway through.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

// Each test runs in a fresh temporary folder that is removed afterwards.
class InWorkDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path old_cwd_, dir_;
};

std::string slurp(const std::string &path);  // whole file, empty if missing
// What log.txt in the working directory holds after its header.
std::string log_body();
void spit(const std::string &path, const std::string &bytes);

// Runs body in a child process whose files may not grow beyond max_file_bytes, so a write fails
// midway with EFBIG, as on a full disk. Returns the body's result (or false if it crashed).
bool with_file_size_limit(long max_file_bytes, const std::function<bool()> &body);

// Runs body in a child process that can open no more files (descriptors at their limit), so
// making any file, a temporary included, fails with EMFILE. Returns the body's result.
bool with_no_free_descriptor(const std::function<bool()> &body);

// The same limit on this process while the object lives, for a test that goes on with the state
// the failed saves left (every file write past the limit fails with EFBIG, the log's included);
// the previous limit comes back at its end.
class FullDisk {
 public:
  explicit FullDisk(long max_file_bytes);
  ~FullDisk();
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

 private:
  unsigned long old_soft_limit_;
  void (*old_handler_)(int);
};

// Every regular file below the working directory but log.txt, relative path -> content.
std::map<std::string, std::string> files_below_here();
// Fails the test, naming each file, for every file below the working directory (but log.txt)
// that is new, missing or changed against an earlier files_below_here().
void expect_files_as_before(const std::map<std::string, std::string> &before);
