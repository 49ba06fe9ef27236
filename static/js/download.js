// Hands a protected PDF to the browser as a download under its own name.
// The object URL stays alive for the file list's "Scarica di nuovo" link
// until that entry goes away.

export function offerDownload(blob, filename) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  return url;
}

export function releaseDownload(url) {
  if (url) {
    URL.revokeObjectURL(url);
  }
}
