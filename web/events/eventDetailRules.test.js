import { describe, expect, it, vi } from 'vitest';
import {
  detailsPatch,
  downloadBytes,
  editValuesFrom,
  galleryLink,
  reportFileName,
  shareText,
  whatsAppUrl,
} from './eventDetailRules.js';

describe('links and texts', () => {
  it('builds the gallery link without encoding anything', () => {
    expect(galleryLink('https://photos.example', 'studio one', 'ann & bo')).toBe(
      'https://photos.example/studio one/gallery/ann & bo',
    );
  });

  it('puts the three share lines, percent-encoded, into the chat link text parameter', () => {
    const text = shareText({ title: 'Ann & Bo', galleryPw: 'k7#x?' }, 'http://h/s/gallery/ann-bo');
    expect(text).toBe('Ann & Bo\nView your gallery: http://h/s/gallery/ann-bo\nPassword: k7#x?');

    const url = new URL(whatsAppUrl(text));
    expect(url.protocol).toBe('https:');
    expect(url.searchParams.get('text')).toBe(text);
    const [, carried] = whatsAppUrl(text).split('?text=');
    expect(carried).toBe(encodeURIComponent(text));
    expect(carried).not.toMatch(/[ \n&#?]/);
  });

  it.each([
    ['ann-bo', 'csv', 'ann-bo-deletion-report.csv'],
    ['ann-bo', 'pdf', 'ann-bo-deletion-report.pdf'],
  ])('names the report of %s as %s', (slug, ext, name) => {
    expect(reportFileName(slug, ext)).toBe(name);
  });
});

describe('edit values', () => {
  it.each([
    [undefined, 500],
    [0, 500],
    [120, 120],
  ])('a suggested count of %s shows %i', (count, shown) => {
    const values = editValuesFrom({ title: 'T', clientName: 'C', galleryPw: 'pw', suggestedDeliveryCount: count });
    expect(values).toEqual({ title: 'T', clientName: 'C', password: 'pw', suggestedDeliveryCount: shown });
  });

  it.each([
    ['250', 250],
    ['', 0],
    [80, 80],
  ])('sends the typed count %j as the number %i', (typed, sent) => {
    const patch = detailsPatch({ title: 'T', clientName: 'C', password: 'pw', suggestedDeliveryCount: typed });
    expect(JSON.stringify(patch)).toBe(
      `{"title":"T","clientName":"C","password":"pw","suggestedDeliveryCount":${sent}}`,
    );
  });
});

describe('raw downloads', () => {
  const answer = (status, bytes = []) => ({
    ok: status >= 200 && status < 300,
    status,
    arrayBuffer: async () => new Uint8Array(bytes).buffer,
    json: async () => {
      throw new Error('must not be read as JSON');
    },
  });

  it('sends only the given headers and hands back the bytes', async () => {
    const fetchImpl = vi.fn(async () => answer(200, [0x61, 0x2c, 0xff]));
    const bytes = await downloadBytes('http://h/api/events/x/report.csv', { Authorization: 'Bearer t' }, fetchImpl);
    expect(fetchImpl).toHaveBeenCalledWith('http://h/api/events/x/report.csv', {
      method: 'GET',
      headers: { Authorization: 'Bearer t' },
    });
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect([...bytes]).toEqual([0x61, 0x2c, 0xff]);
  });

  it.each([[404], [500], [302]])('fails on status %i', async (status) => {
    const fetchImpl = vi.fn(async () => answer(status));
    await expect(downloadBytes('u', {}, fetchImpl)).rejects.toThrow(`Download failed (${status})`);
  });
});
