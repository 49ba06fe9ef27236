// Hands a file to the browser as a download under its own name. The object
// URL is the caller's: it stays alive for the file list's "Scarica"
// link until that entry goes away.

export function startDownload(url, filename) {
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
}

export function releaseDownload(url) {
  if (url) {
    URL.revokeObjectURL(url);
  }
}
